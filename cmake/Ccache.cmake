# Compile through ccache when it is installed. Paths below the source folder are hashed relative to
# it, so clones and worktrees in other folders share the same cache entries.
find_program(AMBREL_CCACHE ccache)
if(AMBREL_CCACHE)
    set(ambrel_launcher
        "${CMAKE_COMMAND}" -E env "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}" CCACHE_NOHASHDIR=true
        "${AMBREL_CCACHE}")
    set(CMAKE_C_COMPILER_LAUNCHER ${ambrel_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${ambrel_launcher})
endif()
