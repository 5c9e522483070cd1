# Run by CPack on the staged tree before it is packed (CPACK_PRE_BUILD_SCRIPTS). Strips every ELF
# file as Debian's packaging does (dh_strip): the plugin bundles are installed as directories, which
# CMake's own stripping of installed targets does not reach. Shared objects, the plugins, lose their
# executable bit, as dh_fixperms leaves them.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")

foreach(file IN LISTS staged)
    if(IS_SYMLINK "${file}")
        continue()
    endif()

    file(READ "${file}" magic LIMIT 4 HEX)
    if(NOT magic STREQUAL "7f454c46")
        continue()
    endif()

    if(file MATCHES "\\.so$")
        execute_process(COMMAND "${CPACK_AMBREL_STRIP}" --remove-section=.comment --remove-section=.note
                                --strip-unneeded "${file}" COMMAND_ERROR_IS_FATAL ANY)
        file(CHMOD "${file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    else()
        execute_process(COMMAND "${CPACK_AMBREL_STRIP}" --remove-section=.comment --remove-section=.note "${file}"
                        COMMAND_ERROR_IS_FATAL ANY)
    endif()
endforeach()
