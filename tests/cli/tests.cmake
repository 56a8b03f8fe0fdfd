# The argument parser and the file run are tested directly, without going through the executable.
if(TARGET test_cli)
    target_sources(test_cli PRIVATE ${PROJECT_SOURCE_DIR}/src/cli/CliOptions.cpp
        ${PROJECT_SOURCE_DIR}/src/cli/FileRun.cpp ${PROJECT_SOURCE_DIR}/src/cli/Output.cpp)
    if(TARGET tessaloom-extract)
        add_dependencies(test_cli tessaloom-extract)
    endif()
endif()
