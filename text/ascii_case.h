#pragma once

#include <string>
#include <string_view>

/// ASCII case mapping: only the letters A-Z and a-z change; every other byte,
/// including bytes from 128 up, is left alone whatever the locale.
namespace quorle {

constexpr char toUpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr char toLowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string upperCasedAscii(std::string_view text);

}  // namespace quorle
