# Our own code builds without a single warning, and a new warning fails the build rather than
# scrolling past. The framework's module sources compile inside the plugin target, and its format
# wrappers inside the format targets, under the same warning flags; their warnings are not ours to
# mend, so -Werror goes onto our source files one by one instead of onto whole targets.
option(AMBREL_WARNINGS_AS_ERRORS "Fail the build on a compiler warning in Ambrel's own sources" ON)

# ambrel_warnings_as_errors(target ...): every source of the named targets that lives in this
# repository (and not in the build folder) is compiled with -Werror. Targets that do not exist in
# this configuration are skipped. Call it once all sources have been added.
function(ambrel_warnings_as_errors)
    if(NOT AMBREL_WARNINGS_AS_ERRORS)
        return()
    endif()

    foreach(target IN LISTS ARGN)
        if(NOT TARGET ${target})
            continue()
        endif()

        get_target_property(sources ${target} SOURCES)
        get_target_property(directory ${target} SOURCE_DIR)
        foreach(source IN LISTS sources)
            if(source MATCHES "^\\$<")
                continue()
            endif()
            cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${directory}" NORMALIZE OUTPUT_VARIABLE path)
            cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${path}" NORMALIZE ours)
            cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${path}" NORMALIZE generated)
            if(ours AND NOT generated)
                set_property(SOURCE "${path}" TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS -Werror)
            endif()
        endforeach()
    endforeach()
endfunction()
