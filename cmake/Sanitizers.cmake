# ambrel_apply_sanitizers(target): builds the target and everything that links it with the
# sanitizers named in AMBREL_SANITIZERS (for example "address,undefined" or "thread").
function(ambrel_apply_sanitizers target)
    if(AMBREL_SANITIZERS)
        target_compile_options(${target} PUBLIC
            -fsanitize=${AMBREL_SANITIZERS} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
        target_link_options(${target} PUBLIC -fsanitize=${AMBREL_SANITIZERS})
    endif()
endfunction()

# JUCE's FLAC decoder left-shifts negative samples, which UndefinedBehaviorSanitizer stops on; that
# third-party code is not ours to change, so the shift check is off for the module that holds it.
function(ambrel_relax_sanitizers_for_juce_codecs)
    if(AMBREL_SANITIZERS MATCHES "undefined")
        set_source_files_properties("${JUCE_MODULES_DIR}/juce_audio_formats/juce_audio_formats.cpp"
            PROPERTIES COMPILE_OPTIONS "-fno-sanitize=shift")
    endif()
endfunction()
