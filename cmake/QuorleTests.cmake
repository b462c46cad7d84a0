# quorle_add_test(<name> SOURCES <files...> [LIBRARIES <targets...>] [RUNS_TOOL])
# Builds one GoogleTest executable on the test support library and registers
# its cases with CTest. RUNS_TOOL: the test starts the built tool, so
# building the test builds the tool.
function(quorle_add_test name)
  cmake_parse_arguments(ARG "RUNS_TOOL" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} quorle_testing
                        GTest::gtest GTest::gtest_main)
  quorle_link_test_program(${name})
  if(ARG_RUNS_TOOL)
    add_dependencies(${name} quorle)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

# Test programs are linked statically where the emulator needs it
# (QUORLE_STATIC_TEST_PROGRAMS, set by the i386 toolchain file).
function(quorle_link_test_program name)
  if(QUORLE_STATIC_TEST_PROGRAMS)
    target_link_options(${name} PRIVATE -static)
  endif()
endfunction()
