# The tests are built into two programs on the test support library:
#   quorle_unit_tests  the tests beside the code they drive in process
#                      (cli/, console/, convert/, io/, text/, testing/);
#   quorle_e2e_tests   the tests that start the built tool (tests/ and the
#                      runner's own tests), so building them builds the tool.
# Two programs instead of one per folder: a cross build links each of them
# (statically for i386) and lists its cases through the emulator once.
#
# quorle_add_unit_tests(<sources...>) and quorle_add_e2e_tests(<sources...>)
# add the calling folder's test sources to one of them.

function(quorle_add_test_program name)
  add_executable(${name})
  target_link_libraries(${name} PRIVATE quorle_cli quorle_io quorle_testing
                        GTest::gtest GTest::gtest_main)
  # The test sources themselves are optimised less than the code they test
  # (which keeps the build type's flags): most of their compile time goes to
  # optimising GoogleTest's expanded cases, which at -O1 takes about half as
  # long, and every CI stage builds them.
  target_compile_options(${name} PRIVATE $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-O1>)
  quorle_link_test_program(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

function(quorle_add_unit_tests)
  list(TRANSFORM ARGN PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/")
  target_sources(quorle_unit_tests PRIVATE ${ARGN})
endfunction()

function(quorle_add_e2e_tests)
  list(TRANSFORM ARGN PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/")
  target_sources(quorle_e2e_tests PRIVATE ${ARGN})
endfunction()

# Test programs are linked statically where the emulator needs it
# (QUORLE_STATIC_TEST_PROGRAMS, set by the i386 toolchain file).
function(quorle_link_test_program name)
  if(QUORLE_STATIC_TEST_PROGRAMS)
    target_link_options(${name} PRIVATE -static)
  endif()
endfunction()

quorle_add_test_program(quorle_unit_tests)
quorle_add_test_program(quorle_e2e_tests)
add_dependencies(quorle_e2e_tests quorle)
