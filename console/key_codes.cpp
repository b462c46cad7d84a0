#include "console/key_codes.h"

#include <array>
#include <charconv>

#include "text/ascii_case.h"

namespace quorle {
namespace {

struct FinalByteKey {
  char final;
  std::uint8_t code;
};

// ESC [ x and ESC O x, also with modifiers (ESC [ 1 ; 5 A is Ctrl+Up).
// clang-format off
constexpr std::array<FinalByteKey, 10> kFinalByteKeys{{
    {'A', kKeyUp}, {'B', kKeyDown}, {'C', kKeyRight}, {'D', kKeyLeft}, {'H', kKeyHome},
    {'F', kKeyEnd}, {'P', kKeyF1}, {'Q', kKeyF1 + 1}, {'R', kKeyF1 + 2}, {'S', kKeyF1 + 3},
}};
// clang-format on

struct NumberKey {
  int number;
  std::uint8_t code;
};

// ESC [ n ~ as sent by xterm and the Linux console.
// clang-format off
constexpr std::array<NumberKey, 20> kNumberKeys{{
    {1, kKeyHome},      {2, kKeyInsert},     {3, kKeyDelete},     {4, kKeyEnd},
    {5, kKeyPageUp},    {6, kKeyPageDown},   {7, kKeyHome},       {8, kKeyEnd},
    {11, kKeyF1},       {12, kKeyF1 + 1},    {13, kKeyF1 + 2},    {14, kKeyF1 + 3},
    {15, kKeyF1 + 4},   {17, kKeyF1 + 5},    {18, kKeyF1 + 6},    {19, kKeyF1 + 7},
    {20, kKeyF1 + 8},   {21, kKeyF1 + 9},    {23, kKeyF11},       {24, kKeyF12},
}};
// clang-format on

// The letters in the order of their scan codes, row by row of the keyboard.
constexpr std::string_view kTopLetters = "qwertyuiop";    // 16-25
constexpr std::string_view kMiddleLetters = "asdfghjkl";  // 30-38
constexpr std::string_view kBottomLetters = "zxcvbnm";    // 44-50

std::uint8_t altKeyCode(char byte) {
  const char letter = toLowerAscii(byte);
  struct Row {
    std::string_view letters;
    std::uint8_t first;
  };
  for (const Row row : {Row{kTopLetters, 16}, Row{kMiddleLetters, 30}, Row{kBottomLetters, 44}}) {
    const std::size_t index = row.letters.find(letter);
    if (index != std::string_view::npos) return static_cast<std::uint8_t>(row.first + index);
  }
  if (byte >= '1' && byte <= '9') return static_cast<std::uint8_t>(120 + (byte - '1'));
  if (byte == '0') return 129;
  return kKeyUnknown;
}

std::uint8_t numberKeyCode(std::string_view parameters) {
  int number = 0;
  const auto [end, error] =
      std::from_chars(parameters.data(), parameters.data() + parameters.size(), number);
  if (error != std::errc()) return kKeyUnknown;
  for (const NumberKey& key : kNumberKeys) {
    if (key.number == number) return key.code;
  }
  return kKeyUnknown;
}

std::uint8_t finalByteCode(char final) {
  for (const FinalByteKey& key : kFinalByteKeys) {
    if (key.final == final) return key.code;
  }
  return kKeyUnknown;
}

}  // namespace

std::uint8_t specialKeyCode(std::string_view afterEscape) {
  if (afterEscape.size() == 1) return altKeyCode(afterEscape[0]);
  if (afterEscape.size() < 2 || (afterEscape[0] != '[' && afterEscape[0] != 'O')) {
    return kKeyUnknown;
  }
  // The Linux console sends F1 to F5 as ESC [ [ A to ESC [ [ E.
  if (afterEscape.size() == 3 && afterEscape.substr(0, 2) == "[[") {
    const char letter = afterEscape[2];
    return letter >= 'A' && letter <= 'E' ? static_cast<std::uint8_t>(kKeyF1 + (letter - 'A'))
                                          : kKeyUnknown;
  }
  const char final = afterEscape.back();
  if (final == '~') return numberKeyCode(afterEscape.substr(1));
  return finalByteCode(final);
}

}  // namespace quorle
