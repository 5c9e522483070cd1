# ambrel_apply_sanitizers(target): builds the target and everything that links it with the
# sanitizers named in AMBREL_SANITIZERS (for example "address,undefined" or "thread").
function(ambrel_apply_sanitizers target)
    if(AMBREL_SANITIZERS)
        target_compile_options(${target} PUBLIC
            -fsanitize=${AMBREL_SANITIZERS} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
        target_link_options(${target} PUBLIC -fsanitize=${AMBREL_SANITIZERS})
    endif()
endfunction()
