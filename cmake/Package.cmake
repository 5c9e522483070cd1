# `cmake --build build --target package` makes a Debian package, ambrel_<version>_<arch>.deb, and a
# .tar.gz of the same tree, that install Ambrel under /usr where hosts and desktops look: the VST3 and
# LV2 bundles in /usr/lib/vst3 and /usr/lib/lv2, the app `ambrel` and `ambrel-render` in /usr/bin, a
# desktop entry with icons, AppStream metainfo, manual pages, the copyright file and the change log.
# Its rules form the install component "package", which a plain `cmake --install build` leaves out.
if(NOT (TARGET Ambrel_Standalone AND TARGET Ambrel_VST3 AND TARGET Ambrel_LV2 AND TARGET ambrel-render))
    return()
endif()

set(AMBREL_APP_ID "org.ambrel_audio.ambrel")
set(packaging_dir "${CMAKE_SOURCE_DIR}/packaging")
set(generated_dir "${CMAKE_BINARY_DIR}/packaging")
set(package_rule COMPONENT package EXCLUDE_FROM_ALL)

ambrel_install_binaries(lib/vst3 lib/lv2 bin ${package_rule})

# Icons: the badge of the editor's header, drawn by the editor's own code at each size.
add_executable(ambrel-badge "${packaging_dir}/BadgeIcon.cpp")
target_link_libraries(ambrel-badge PRIVATE AmbrelShared)

set(icons)
foreach(size 16 22 24 32 48 64 128 256 512)
    set(icon "${generated_dir}/icons/hicolor/${size}x${size}/apps/${AMBREL_APP_ID}.png")
    add_custom_command(OUTPUT "${icon}" COMMAND ambrel-badge ${size} "${icon}" DEPENDS ambrel-badge VERBATIM)
    install(FILES "${icon}" DESTINATION share/icons/hicolor/${size}x${size}/apps ${package_rule})
    list(APPEND icons "${icon}")
endforeach()

# Manual pages and the change log, compressed as Debian ships them (no time stamp, so that two
# builds give the same package).
set(compressed)
foreach(source tools/render/ambrel-render.1 packaging/ambrel.1 packaging/changelog)
    get_filename_component(name "${source}" NAME)
    set(output "${generated_dir}/${name}.gz")
    add_custom_command(OUTPUT "${output}"
        COMMAND gzip -9 --no-name --stdout "${CMAKE_SOURCE_DIR}/${source}" > "${output}"
        DEPENDS "${CMAKE_SOURCE_DIR}/${source}")
    list(APPEND compressed "${output}")
endforeach()

add_custom_target(ambrel-package-files ALL DEPENDS ${icons} ${compressed})

install(FILES "${packaging_dir}/${AMBREL_APP_ID}.desktop" DESTINATION share/applications ${package_rule})
install(FILES "${packaging_dir}/${AMBREL_APP_ID}.metainfo.xml" DESTINATION share/metainfo ${package_rule})
install(FILES "${generated_dir}/ambrel-render.1.gz" "${generated_dir}/ambrel.1.gz" DESTINATION share/man/man1
    ${package_rule})
install(FILES "${packaging_dir}/copyright" "${generated_dir}/changelog.gz" DESTINATION share/doc/ambrel
    ${package_rule})

# The package itself.
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE ambrel_architecture
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT ambrel_architecture)
    set(ambrel_architecture "${CMAKE_SYSTEM_PROCESSOR}")
endif()

set(CPACK_PACKAGE_NAME ambrel)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "${AMBREL_COMPANY}")
set(CPACK_PACKAGE_CONTACT "Ambrel Audio <packages@ambrel-audio.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "guitar effects: a vintage pedal chain that ends on a worn record")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_COMPONENTS_ALL package)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_ARCHIVE_FILE_NAME "ambrel_${PROJECT_VERSION}_${ambrel_architecture}")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${ambrel_architecture}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://ambrel-audio.org")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What dpkg-shlibdeps cannot see: "Show Preset Folder" opens the folder through xdg-open, and the app
# loads the JACK library at run time (libjack-0.125 is what both JACK libraries provide; PipeWire's
# JACK is reached through pw-jack). Without them the app still runs, on ALSA alone.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, libjack-jackd2-0 | libjack-0.125 | pipewire-jack")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A sixties guitar rig that ends on a record player: a germanium or silicon
fuzz with an octave-up switch, a tremolo, a tape echo and a spring or plate
reverb, then a gramophone record that wears, hisses and crackles, plays at
33⅓, 45 or 78 rpm and brakes to a halt when stopped.
.
This package contains the standalone application, the VST3 and LV2 plugins
and ambrel-render, which processes audio files from the command line.")

# Strips the staged programs and plugins as Debian's own packaging does.
set(CPACK_AMBREL_STRIP "${CMAKE_STRIP}")
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_SOURCE_DIR}/cmake/PackageStrip.cmake")

include(CPack)
