# `cmake --install build` puts the plugins where Linux hosts look for them in a user's home (~/.vst3
# and ~/.lv2) and the programs into ~/.local/bin. Override with -DAMBREL_VST3_DIR=...,
# -DAMBREL_LV2_DIR=... and -DAMBREL_BIN_DIR=... The Debian package (cmake/Package.cmake) installs the
# same files under /usr through the same function, as an install component of its own.
set(AMBREL_VST3_DIR "$ENV{HOME}/.vst3" CACHE PATH "Where `cmake --install` puts Ambrel.vst3")
set(AMBREL_LV2_DIR "$ENV{HOME}/.lv2" CACHE PATH "Where `cmake --install` puts Ambrel.lv2")
set(AMBREL_BIN_DIR "$ENV{HOME}/.local/bin" CACHE PATH "Where `cmake --install` puts the programs")

# Installs the plugin bundles as built (including any correction a post-build step made to them)
# and the programs, the standalone app under the Linux name `ambrel`. Further arguments, such as
# COMPONENT and EXCLUDE_FROM_ALL, are passed to every rule.
function(ambrel_install_binaries vst3_dir lv2_dir bin_dir)
    if(TARGET Ambrel_Standalone)
        install(PROGRAMS "$<TARGET_FILE:Ambrel_Standalone>" DESTINATION "${bin_dir}" RENAME ambrel ${ARGN})
    endif()

    if(TARGET ambrel-render)
        install(TARGETS ambrel-render RUNTIME DESTINATION "${bin_dir}" ${ARGN})
    endif()

    if(TARGET Ambrel_VST3)
        get_target_property(binary_dir Ambrel_VST3 LIBRARY_OUTPUT_DIRECTORY)
        install(DIRECTORY "${binary_dir}/../../../Ambrel.vst3" DESTINATION "${vst3_dir}" USE_SOURCE_PERMISSIONS
            ${ARGN})
    endif()

    if(TARGET Ambrel_LV2)
        get_target_property(bundle_dir Ambrel_LV2 LIBRARY_OUTPUT_DIRECTORY)
        install(DIRECTORY "${bundle_dir}" DESTINATION "${lv2_dir}" USE_SOURCE_PERMISSIONS ${ARGN})
    endif()
endfunction()

ambrel_install_binaries("${AMBREL_VST3_DIR}" "${AMBREL_LV2_DIR}" "${AMBREL_BIN_DIR}")
