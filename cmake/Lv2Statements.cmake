# The statement-by-statement rewrite that the post-build fixes of the generated LV2 description
# share. The framework writes each subject's statements as one block, and separates the blocks by
# blank lines.
#
# lv2_rewrite_statements(<file> <regex> <function>) calls <function>(<block> <out>) for every block
# that matches <regex>; the function sets <out> in its parent scope to the block as it should be.
# Every other block, and the order of all of them, stays as it was.
function(lv2_rewrite_statements path pattern rewrite)
    file(READ "${path}" text)
    set(result "")
    while(NOT text STREQUAL "")
        string(FIND "${text}" "\n\n" end)
        if(end EQUAL -1)
            set(block "${text}")
            set(text "")
        else()
            math(EXPR end "${end} + 2")
            string(SUBSTRING "${text}" 0 ${end} block)
            string(SUBSTRING "${text}" ${end} -1 text)
        endif()

        if(block MATCHES "${pattern}")
            cmake_language(CALL "${rewrite}" "${block}" block)
        endif()
        string(APPEND result "${block}")
    endwhile()
    file(WRITE "${path}" "${result}")
endfunction()
