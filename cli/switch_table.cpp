#include "cli/switch_table.h"

#include <array>
#include <string>
#include <string_view>

#include "text/ascii_case.h"

namespace quorle {
namespace {

/// One switch: its spelling in upper case, as an argument is compared
/// after upper-casing, and what it does to the options.
struct SwitchRow {
  std::string_view spelling;
  void (*apply)(ConversionOptions&);
};

/// Arguments are compared on their first 255 bytes only.
constexpr std::size_t kSwitchCompareLength = 255;

/// The switches in the order an argument is tested against them.
constexpr std::array SwitchTable = {
    SwitchRow{"-CL", [](ConversionOptions& o) { o.addClearScreen = true; }},
    SwitchRow{"-PO", [](ConversionOptions& o) { o.addNoPause = true; }},
    SwitchRow{"--CL", [](ConversionOptions& o) { o.removeClearScreen = true; }},
    SwitchRow{"--PO", [](ConversionOptions& o) { o.removeNoPause = true; }},
    SwitchRow{"--SAUCE", [](ConversionOptions& o) { o.removeSauce = true; }},
    SwitchRow{"-SAUCE", [](ConversionOptions& o) { o.addSauce = true; }},
    SwitchRow{"-LF", [](ConversionOptions& o) { o.lineEnding = LineEndingMode::lf; }},
    SwitchRow{"-CRLF", [](ConversionOptions& o) { o.lineEnding = LineEndingMode::crlf; }},
    SwitchRow{"-23", [](ConversionOptions& o) { o.maxLines = 23; }},
    SwitchRow{"-24", [](ConversionOptions& o) { o.maxLines = 24; }},
    SwitchRow{"-25", [](ConversionOptions& o) { o.maxLines = 25; }},
};

}  // namespace

bool applySwitch(std::string_view argument, ConversionOptions& options) {
  const std::string compared = upperCasedAscii(argument.substr(0, kSwitchCompareLength));
  for (const SwitchRow& row : SwitchTable) {
    if (compared == row.spelling) {
      row.apply(options);
      return true;
    }
  }
  return false;
}

}  // namespace quorle
