# Sanitizer builds of our own code:
#   -DTESSALOOM_SANITIZE=address,undefined   (AddressSanitizer, LeakSanitizer, UBSan)
#   -DTESSALOOM_SANITIZE=thread              (ThreadSanitizer)
# Our reader that runs inside the suite is never instrumented: the suite's soffice.bin is not,
# and a sanitizer runtime cannot be loaded into it after start.
# Tests get the runtime options in TESSALOOM_SANITIZER_ENV (added to their environment), with
# the suppressions of tools/sanitizers/, and every report ends the process with a failure.

set(TESSALOOM_SANITIZE "" CACHE STRING
    "Sanitizers for our code: address,undefined or thread (empty: none)")
set(TESSALOOM_SANITIZER_LOG_DIR "${CMAKE_BINARY_DIR}/sanitizer-reports" CACHE PATH
    "Where the tests' sanitizer reports are written")
set(TESSALOOM_SANITIZER_ENV "")
set(_sanitizer_flags "")

if(TESSALOOM_SANITIZE)
    string(REPLACE "," ";" _sanitizers "${TESSALOOM_SANITIZE}")
    foreach(s IN LISTS _sanitizers)
        if(NOT s MATCHES "^(address|undefined|thread)$")
            message(FATAL_ERROR "TESSALOOM_SANITIZE: unknown sanitizer '${s}'")
        endif()
    endforeach()
    if("thread" IN_LIST _sanitizers AND "address" IN_LIST _sanitizers)
        message(FATAL_ERROR "TESSALOOM_SANITIZE: thread cannot be combined with address")
    endif()

    set(_sanitizer_flags -fsanitize=${TESSALOOM_SANITIZE} -fno-omit-frame-pointer)
    add_compile_options(${_sanitizer_flags})
    add_link_options(${_sanitizer_flags})

    set(_supp ${PROJECT_SOURCE_DIR}/tools/sanitizers)
    set(_log ${TESSALOOM_SANITIZER_LOG_DIR})
    file(MAKE_DIRECTORY ${_log})
    # Reports go to files as well as failing the test: a report in a child process whose
    # exit status a test does not look at is still found by scripts/test-sanitizers.sh.
    if("address" IN_LIST _sanitizers)
        list(APPEND TESSALOOM_SANITIZER_ENV
            "ASAN_OPTIONS=halt_on_error=1:exitcode=86:detect_leaks=1:check_initialization_order=1:log_path=${_log}/asan"
            "LSAN_OPTIONS=suppressions=${_supp}/lsan.supp:print_suppressions=0:exitcode=86")
    endif()
    if("undefined" IN_LIST _sanitizers)
        list(APPEND TESSALOOM_SANITIZER_ENV
            "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:exitcode=86:suppressions=${_supp}/ubsan.supp:log_path=${_log}/ubsan")
    endif()
    if("thread" IN_LIST _sanitizers)
        # die_after_fork=0: tests (and the suite spawner) fork while threads run; the children
        # only exec or run single-threaded checks, which TSan's default would kill.
        list(APPEND TESSALOOM_SANITIZER_ENV
            "TSAN_OPTIONS=halt_on_error=1:exitcode=86:die_after_fork=0:second_deadlock_stack=1:history_size=4:suppressions=${_supp}/tsan.supp:log_path=${_log}/tsan")
    endif()
endif()

# Takes the sanitizers off a target that is loaded into another program.
function(tessaloom_without_sanitizers target)
    if(NOT _sanitizer_flags)
        return()
    endif()
    foreach(property COMPILE_OPTIONS LINK_OPTIONS)
        get_target_property(options ${target} ${property})
        if(options)
            list(REMOVE_ITEM options ${_sanitizer_flags})
            set_target_properties(${target} PROPERTIES ${property} "${options}")
        endif()
    endforeach()
endfunction()

# UBSan's vptr check cannot work on the objects LibreOffice's bridge hands us: their vtables
# are made at run time without type information, so every call through one is reported.
# Only the code that calls through UNO references goes without it.
function(tessaloom_without_vptr_check)
    if(NOT "undefined" IN_LIST _sanitizers)
        return()
    endif()
    cmake_parse_arguments(arg "" "" "TARGETS;SOURCES;DIRECTORY" ${ARGN})
    foreach(target IN LISTS arg_TARGETS)
        if(TARGET ${target})
            target_compile_options(${target} PRIVATE -fno-sanitize=vptr)
        endif()
    endforeach()
    if(arg_SOURCES)
        set_source_files_properties(${arg_SOURCES} DIRECTORY ${arg_DIRECTORY}
            PROPERTIES COMPILE_OPTIONS -fno-sanitize=vptr)
    endif()
endfunction()
