# Helpers shared by the module CMakeLists files.

# zarvik_test(NAME SOURCES... LIBS lib...)
# A GoogleTest executable registered with CTest. Tests see ZARVIK_FIXTURES_DIR and
# ZARVIK_SOURCE_DIR as compile definitions and run with QT_QPA_PLATFORM=offscreen.
function(zarvik_test name)
  cmake_parse_arguments(ZT "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ZT_SOURCES} ${ZT_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${ZT_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Qt6::Test)
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests/common")
  # GTEST_SKIP() and the assertion macros expand to if/else: "if (absent) GTEST_SKIP() << why;"
  # is how the tests skip, not an ambiguous else.
  target_compile_options(${name} PRIVATE -Wno-dangling-else)
  target_compile_definitions(${name} PRIVATE
    ZARVIK_FIXTURES_DIR="${ZARVIK_FIXTURES_DIR}"
    ZARVIK_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    ZARVIK_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # Listed when CTest runs rather than right after linking: on a busy machine running the
  # freshly linked binary can fail with "Text file busy" and stop the build.
  gtest_discover_tests(${name}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60
    DISCOVERY_MODE PRE_TEST)
endfunction()

# zarvik_tool(NAME SOURCES... LIBS lib...): a command-line instrument at build/tools/NAME.
function(zarvik_tool name)
  cmake_parse_arguments(ZT "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ZT_SOURCES} ${ZT_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${ZT_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tools")
endfunction()

# zarvik_fuzzer(NAME SOURCES... LIBS lib...): a libFuzzer target at build/fuzz/NAME.
function(zarvik_fuzzer name)
  cmake_parse_arguments(ZT "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ZT_SOURCES} ${ZT_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${ZT_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
endfunction()
