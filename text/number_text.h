#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorle {

/// The value in decimal, with a leading '-' when negative.
std::string decimalText(std::int64_t value);

/// The text right-aligned in `width` columns with `fill` in front; a text
/// that is already as wide or wider is returned unchanged.
std::string padLeft(std::string_view text, std::size_t width, char fill = ' ');

}  // namespace quorle
