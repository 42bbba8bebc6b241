# Errors in our own checks (scripts/test.sh, and so CI), where the compiler is known; a build with another
# compiler version, whose warnings we have not met yet, only reports them.
option(VELMORA_WERROR "Treat warnings in Velmora's own code as errors" OFF)

# Warnings apply to our own targets only; Qt, GoogleTest and the Firebird headers come in as system headers.
function(velmora_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion)
    if(VELMORA_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
    target_compile_definitions(${target} PRIVATE QT_NO_CAST_TO_ASCII QT_NO_CAST_FROM_ASCII)
endfunction()

# velmora_library(name SOURCES ... DEPS ...)
function(velmora_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    velmora_warnings(${name})
endfunction()

# The source folder as the tests see it: a Windows build run under Wine reaches it through a drive letter.
set(VELMORA_TEST_SOURCE_DIR "${PROJECT_SOURCE_DIR}" CACHE STRING "The source folder, as the test programs see it")

# The window system the tests' windows use: none (offscreen) by default; the Windows build's tests run on the real
# windows platform, under Wine and Xvfb.
set(VELMORA_TEST_QPA_PLATFORM offscreen CACHE STRING "QT_QPA_PLATFORM of the tests")

# velmora_register_test(name): the CTest entry of a test executable, with the environment every test runs in.
function(velmora_register_test name)
    add_test(NAME ${name} COMMAND ${name})
    # The Firebird client library keeps some memory until the process ends: not ours to free.
    set_tests_properties(${name} PROPERTIES ENVIRONMENT
        "QT_QPA_PLATFORM=${VELMORA_TEST_QPA_PLATFORM};VELMORA_SOURCE_DIR=${VELMORA_TEST_SOURCE_DIR};LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp")
endfunction()

# velmora_test(name SOURCES ... DEPS ...): one GoogleTest executable, one CTest entry. A test that brings its own
# main (to create the QApplication) lists it in SOURCES: gtest_main's is then never linked in.
function(velmora_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
    velmora_warnings(${name})
    velmora_register_test(${name})
endfunction()
