#pragma once

#include <string_view>

#include "convert/conversion_options.h"

namespace quorle {

/// Applies the first row whose spelling equals the argument cut to 255 bytes
/// and upper-cased (ASCII letters only); false when no row matches.
bool applySwitch(std::string_view argument, ConversionOptions& options);

}  // namespace quorle
