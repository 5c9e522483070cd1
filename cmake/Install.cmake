# `cmake --install build` puts the plugins where Linux hosts look for them (~/.vst3 and ~/.lv2) and
# the standalone app into ~/.local/bin. Override with -DAMBREL_VST3_DIR=..., -DAMBREL_LV2_DIR=...
set(AMBREL_VST3_DIR "$ENV{HOME}/.vst3" CACHE PATH "Where `cmake --install` puts Ambrel.vst3")
set(AMBREL_LV2_DIR "$ENV{HOME}/.lv2" CACHE PATH "Where `cmake --install` puts Ambrel.lv2")
set(AMBREL_BIN_DIR "$ENV{HOME}/.local/bin" CACHE PATH "Where `cmake --install` puts the programs")

if(TARGET Ambrel_Standalone)
    install(TARGETS Ambrel_Standalone RUNTIME DESTINATION "${AMBREL_BIN_DIR}")
endif()

if(TARGET Ambrel_VST3)
    get_target_property(ambrel_vst3_dir Ambrel_VST3 LIBRARY_OUTPUT_DIRECTORY)
    install(DIRECTORY "${ambrel_vst3_dir}/../../../Ambrel.vst3" DESTINATION "${AMBREL_VST3_DIR}"
        USE_SOURCE_PERMISSIONS)
endif()

if(TARGET Ambrel_LV2)
    get_target_property(ambrel_lv2_dir Ambrel_LV2 LIBRARY_OUTPUT_DIRECTORY)
    install(DIRECTORY "${ambrel_lv2_dir}" DESTINATION "${AMBREL_LV2_DIR}" USE_SOURCE_PERMISSIONS)
endif()
