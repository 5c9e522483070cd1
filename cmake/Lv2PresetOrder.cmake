# Numbers the factory presets of the generated LV2 manifest so that hosts list them in the
# factory order.
#
# The framework names preset i ":preset<i + 1>" and labels it with the program's name. Hosts that
# sort presets by URI then list 1, 10, 11, … 14, 2, …, and hosts that sort by label list them
# alphabetically. Each preset's URI and label get its factory position as two digits instead
# (":preset01", "01 Gold Standard"), taken from the program number the preset's state carries, so
# both orders are the factory order. (Hosts built on lilv 0.24, jalv among them, sort by neither:
# they list presets in the order of lilv's node objects in memory, which no description can set;
# there the numbers still show each preset's place.)
#
# The plugin finds a preset by its program number, never by its URI or label. Running the step
# twice changes nothing more; more than 99 presets stop the build instead of being numbered wrong.
#
# Usage: cmake -DMANIFEST=<bundle>/manifest.ttl -P Lv2PresetOrder.cmake

if(NOT EXISTS "${MANIFEST}")
    message(FATAL_ERROR "No LV2 manifest at '${MANIFEST}'")
endif()

# Numbers one preset's block of statements into `out`.
function(number_preset block out)
    if(NOT block MATCHES "\"([0-9]+)\"\\^\\^xsd:int")
        message(FATAL_ERROR "A preset without a program number:\n${block}")
    endif()
    math(EXPR position "${CMAKE_MATCH_1} + 1")
    if(position GREATER 99)
        message(FATAL_ERROR "More than 99 presets do not fit two-digit numbers")
    endif()
    if(position LESS 10)
        set(position "0${position}")
    endif()

    string(REGEX REPLACE ":preset[0-9]+>" ":preset${position}>" block "${block}")
    if(NOT block MATCHES "rdfs:label \"${position} ")
        string(REPLACE "rdfs:label \"" "rdfs:label \"${position} " block "${block}")
    endif()
    set(${out} "${block}" PARENT_SCOPE)
endfunction()

# A preset's block declares it "a pset:Preset".
include("${CMAKE_CURRENT_LIST_DIR}/Lv2Statements.cmake")
lv2_rewrite_statements("${MANIFEST}" "a pset:Preset" number_preset)
