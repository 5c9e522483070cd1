# Our own code builds without a single warning, and a new warning fails the build rather than
# scrolling past. The framework's module sources compile inside the plugin target, and its format
# wrappers inside the format targets, under the same warning flags; their warnings are not ours to
# mend, so -Werror goes onto our source files one by one instead of onto whole targets.
#
# It goes onto every target of the project, found by walking the directories, rather than onto a
# list: a list is forgotten when a target is added, and then the claim above silently stops holding.
option(AMBREL_WARNINGS_AS_ERRORS "Fail the build on a compiler warning in Ambrel's own sources" ON)

# Targets that compile sources (custom targets and interface libraries compile none).
set(_ambrel_compiling_types EXECUTABLE STATIC_LIBRARY SHARED_LIBRARY MODULE_LIBRARY OBJECT_LIBRARY)

function(_ambrel_targets_below directory out)
    get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        _ambrel_targets_below("${subdirectory}" below)
        list(APPEND targets ${below})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# ambrel_warnings_as_errors(): every source of every compiling target that lives in this repository
# (and not in the build folder) is compiled with -Wall -Wextra -Werror; most targets already carry
# the framework's fuller warning set, and the small programs that link no framework code get at
# least these. Call it once, after every target has all its sources.
function(ambrel_warnings_as_errors)
    if(NOT AMBREL_WARNINGS_AS_ERRORS)
        return()
    endif()

    _ambrel_targets_below("${PROJECT_SOURCE_DIR}" targets)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type IN_LIST _ambrel_compiling_types)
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
                set_property(SOURCE "${path}" TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS
                    -Wall -Wextra -Werror)
            endif()
        endforeach()
    endforeach()
endfunction()
