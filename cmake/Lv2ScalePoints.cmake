# Puts every lv2:scalePoint of the generated LV2 description at the plain value its label names.
#
# The framework's description writer gives each scale point the normalised position i / (n - 1) of
# its step, while lv2:minimum and lv2:maximum state the plain range: a host offering the labels of a
# three-way choice sends 0.5 for the second item (which plays the first) and 1 for the third (which
# plays the second), and never reaches the third. The steps of a discrete parameter are spread
# evenly over its range, so point i belongs at minimum + i × (maximum − minimum) / (n − 1).
#
# The rewrite depends only on the order of the points, never on the values written, so running it
# twice changes nothing. CMake counts in integers: a range that does not divide into whole steps
# stops the build instead of being written wrong.
#
# Usage: cmake -DDESCRIPTION=<bundle>/dsp.ttl -P Lv2ScalePoints.cmake

if(NOT EXISTS "${DESCRIPTION}")
    message(FATAL_ERROR "No LV2 description at '${DESCRIPTION}'")
endif()

# Rewrites the scale points of one parameter's block of statements into `out`.
function(place_scale_points block out)
    string(REGEX MATCH "plug:([A-Za-z0-9_]+)" _ "${block}")
    set(symbol "${CMAKE_MATCH_1}")
    if(NOT block MATCHES "lv2:minimum (-?[0-9]+)[ \t]*;")
        message(FATAL_ERROR "${symbol}: scale points need a whole-number lv2:minimum")
    endif()
    set(minimum "${CMAKE_MATCH_1}")
    if(NOT block MATCHES "lv2:maximum (-?[0-9]+)[ \t]*;")
        message(FATAL_ERROR "${symbol}: scale points need a whole-number lv2:maximum")
    endif()
    set(maximum "${CMAKE_MATCH_1}")

    string(REGEX MATCHALL "rdf:value " points "${block}")
    list(LENGTH points count)
    math(EXPR gaps "${count} - 1")
    math(EXPR span "${maximum} - ${minimum}")
    if(gaps LESS 1)
        message(FATAL_ERROR "${symbol}: a single scale point has no step to place it on")
    endif()
    math(EXPR remainder "${span} % ${gaps}")
    if(NOT remainder EQUAL 0)
        message(FATAL_ERROR "${symbol}: ${count} scale points do not fall on whole steps of ${minimum} … ${maximum}")
    endif()
    math(EXPR step "${span} / ${gaps}")

    set(rest "${block}")
    set(done "")
    foreach(index RANGE ${gaps})
        string(FIND "${rest}" "rdf:value " at)
        math(EXPR valueStart "${at} + 10")
        string(SUBSTRING "${rest}" 0 ${valueStart} head)
        string(SUBSTRING "${rest}" ${valueStart} -1 rest)
        string(FIND "${rest}" " " valueEnd)
        string(SUBSTRING "${rest}" ${valueEnd} -1 rest)
        math(EXPR value "${minimum} + ${index} * ${step}")
        string(APPEND done "${head}${value}")
    endforeach()
    set(${out} "${done}${rest}" PARENT_SCOPE)
endfunction()

# Only a parameter's block carries scale points.
include("${CMAKE_CURRENT_LIST_DIR}/Lv2Statements.cmake")
lv2_rewrite_statements("${DESCRIPTION}" "lv2:scalePoint" place_scale_points)
