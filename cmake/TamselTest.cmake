# tamsel_add_test(<name> SOURCES <files...> LIBS <libs...>)
# Builds one QtTest executable and registers it with CTest, headless and in a pinned zone.
function(tamsel_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} tamsel_testsupport Qt6::Test)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT_MODIFICATION
            "QT_QPA_PLATFORM=set:offscreen;TZ=set:Asia/Shanghai;LANG=set:C.UTF-8;XDG_CONFIG_HOME=set:${CMAKE_BINARY_DIR}/test-home/config;XDG_DATA_HOME=set:${CMAKE_BINARY_DIR}/test-home/data;XDG_RUNTIME_DIR=set:${CMAKE_BINARY_DIR}/test-home/runtime;LSAN_OPTIONS=set:suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0;UBSAN_OPTIONS=set:print_stacktrace=1:halt_on_error=1;VELMO_DATA_DIR=unset:"
        TIMEOUT 300)
endfunction()

# Registers every <dir>/*test.cpp as a test of its own, linked to the given libraries.
function(tamsel_add_tests_in dir)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS "${dir}/*test.cpp")
    foreach(source IN LISTS sources)
        get_filename_component(name "${source}" NAME_WE)
        tamsel_add_test(${name} SOURCES "${source}" LIBS ${ARG_LIBS})
    endforeach()
endfunction()
