# Settings that every target of the project takes by linking
# quorle_build_settings: the language level, the warnings and the one
# include root (headers are included as "folder/file.h").

add_library(quorle_warnings INTERFACE)
target_compile_options(quorle_warnings INTERFACE -Wall -Wextra -Wpedantic)

add_library(quorle_build_settings INTERFACE)
target_compile_features(quorle_build_settings INTERFACE cxx_std_20)
target_include_directories(quorle_build_settings INTERFACE ${PROJECT_SOURCE_DIR})
# 64-bit file offsets on 32-bit machines too: files of 2 GiB and more.
target_compile_definitions(quorle_build_settings INTERFACE _FILE_OFFSET_BITS=64)
target_link_libraries(quorle_build_settings INTERFACE quorle_warnings)

set(CMAKE_CXX_EXTENSIONS OFF)
