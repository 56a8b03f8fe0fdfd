# The load properties are checked as UNO values, so that test sees the SDK's headers.
if(TARGET test_sheets AND TARGET tessaloom_uno_sdk)
    target_link_libraries(test_sheets PRIVATE tessaloom_uno_sdk)
endif()
# Systems with fewer namespaces are played with a seccomp filter (support/NoNamespaces.h).
if(TARGET test_sheets)
    target_link_libraries(test_sheets PRIVATE PkgConfig::SECCOMP)
endif()
