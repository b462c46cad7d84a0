# Debian's hardening flags, carried by the INTERFACE library quorle_hardening.
#
# With QUORLE_HARDENING on, it gives what `dpkg-buildflags` prints on Debian 12
# for DEB_BUILD_MAINT_OPTIONS=hardening=+all, plus control-flow protection on
# x86-64:
#   compile  -fPIE -fstack-protector-strong -D_FORTIFY_SOURCE=2
#            -Wformat -Werror=format-security   (-fcf-protection on x86-64)
#   link     -pie -Wl,-z,relro -Wl,-z,now
# Every production library and the tool link it, so every object of the tool
# is built with these flags. With QUORLE_HARDENING off it carries nothing.
#
# QUORLE_PIE_LINK_OPTION is how the tool is linked as a position-independent
# executable; it defaults to -pie. gcc ignores -pie next to -static, so a
# fully static build sets it to -static-pie (instead of adding -static), or
# to -static where the target cannot link that (cmake/StaticLink.cmake),
# before this file is included.

add_library(quorle_hardening INTERFACE)

if(NOT DEFINED QUORLE_PIE_LINK_OPTION)
  set(QUORLE_PIE_LINK_OPTION -pie)
endif()

if(QUORLE_HARDENING)
  target_compile_options(quorle_hardening INTERFACE
    -fPIE -fstack-protector-strong -Wformat -Werror=format-security)
  # Fortification needs the optimiser; like dpkg-buildflags with noopt, a
  # Debug build (-O0) goes without it rather than draw glibc's warning.
  target_compile_definitions(quorle_hardening INTERFACE
    $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    target_compile_options(quorle_hardening INTERFACE -fcf-protection)
  endif()
  target_link_options(quorle_hardening INTERFACE
    ${QUORLE_PIE_LINK_OPTION} LINKER:-z,relro LINKER:-z,now)
endif()
