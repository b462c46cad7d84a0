/*
 * Builds decimal and padded text, whatever the locale.
 */
#include "text/number_text.h"

#include <charconv>

namespace quorle {

std::string decimalText(std::int64_t value) {
  char digits[24];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  (void)error;  // 24 bytes hold every 64-bit value
  // to_chars writes no terminating zero, so `end` sets the length.
  return std::string(digits, end);
}

std::string padLeft(std::string_view text, std::size_t width, char fill) {
  // Without this return the unsigned subtraction below could wrap.
  if (text.size() >= width) return std::string(text);
  std::string result(width - text.size(), fill);
  result += text;
  return result;
}

}  // namespace quorle
