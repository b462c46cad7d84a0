#pragma once

#include <span>
#include <string_view>

#include "convert/conversion_options.h"

namespace quorle {

/// One switch: its spelling in upper case, as an argument is compared
/// after upper-casing, and what it does to the options.
struct SwitchRow {
  std::string_view spelling;
  void (*apply)(ConversionOptions&);
};

/// The switches in the order an argument is tested against them.
std::span<const SwitchRow> SwitchTable();

/// Applies the first row whose spelling equals the argument cut to 255 bytes
/// and upper-cased (ASCII letters only); false when no row matches.
bool applySwitch(std::string_view argument, ConversionOptions& options);

}  // namespace quorle
