# The command-line pieces are tested directly as well as through the executable.
if(TARGET test_cli)
    target_link_libraries(test_cli PRIVATE tessaloom_cli)
    if(TARGET tessaloom-extract)
        add_dependencies(test_cli tessaloom-extract)
    endif()
endif()
