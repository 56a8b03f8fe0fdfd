# The scanner fuzzer: a clang build of its own under the build dir, run for a bounded time.
if(NOT TESSALOOM_BUILD_FUZZ)
    return()
endif()
set(TESSALOOM_FUZZ_SECONDS 60 CACHE STRING "How long the scanner fuzzer runs in the tests")
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz/extract_emails)
add_test(NAME fuzz_extract_emails
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/fuzz/run_fuzz.sh ${PROJECT_SOURCE_DIR}
            ${CMAKE_BINARY_DIR}/fuzz/extract_emails ${TESSALOOM_FUZZ_SECONDS})
set_tests_properties(fuzz_extract_emails PROPERTIES
    ENVIRONMENT "${TEST_ENV}" TIMEOUT 900 LABELS fuzz)
