# How a fully static tool (QUORLE_FULLY_STATIC) is linked with the hardening
# flags: -static-pie where the target's C library can make such a program,
# else plain -static. Sets QUORLE_PIE_LINK_OPTION for cmake/Hardening.cmake.
#
# A static-pie program keeps address-space randomisation and needs nothing
# from the system but the kernel, like a -static one. glibc builds it from
# the start file rcrt1.o; Debian 12 ships none for armhf and armel, so those
# targets get -static, and a message says why.

include(CheckLinkerFlag)
check_linker_flag(CXX -static-pie QUORLE_LINKS_STATIC_PIE)
if(QUORLE_LINKS_STATIC_PIE)
  set(QUORLE_PIE_LINK_OPTION -static-pie)
  return()
endif()

set(QUORLE_PIE_LINK_OPTION -static)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=rcrt1.o
  OUTPUT_VARIABLE quorle_rcrt1 OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT IS_ABSOLUTE "${quorle_rcrt1}")
  set(quorle_static_pie_failure "the C library has no static-pie start file (rcrt1.o)")
else()
  set(quorle_static_pie_failure "a test link with -static-pie failed")
endif()
message(STATUS "quorle is linked -static, not -static-pie, for ${CMAKE_SYSTEM_PROCESSOR}: "
  "${quorle_static_pie_failure}")
