# The file lookup is tested against the same install layout the build compiles in.
if(TARGET test_common)
    target_compile_definitions(test_common PRIVATE
        "TESSALOOM_DATA_FROM_BIN=\"${TESSALOOM_DATA_FROM_BIN}\""
        "TESSALOOM_LIB_FROM_BIN=\"${TESSALOOM_LIB_FROM_BIN}\"")
endif()
