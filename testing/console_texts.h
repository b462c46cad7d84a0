#pragma once

#include <string>
#include <string_view>

/// The tool's fixed console lines, written down once for every test and the
/// fuzz target, apart from the tool's own copy: a change to either shows as
/// a failure. Their typing errors are part of them.
namespace quorle::testing::texts {

inline constexpr std::string_view kAddAndRemoveSauce =
    "You can't add and remove SAUCE data... choose what you want :p";
inline constexpr std::string_view kSourceMissing = "Source file, doesn't exist. Aborting...";
inline constexpr std::string_view kAddAndRemoveClearScreen =
    "You can't add and remove CL code... choose what you want :p";
inline constexpr std::string_view kAddAndRemoveNoPause =
    "You can't add and remove PO code... choose what you want :p";
inline constexpr std::string_view kNoSauce = "File contains no SAUCE data. Aborting...";
inline constexpr std::string_view kHasCarriageReturns =
    "The file all ready contains CRs. Aborting...";
inline constexpr std::string_view kAlreadyLf =
    "The file all ready is in LF/Unix format. Aborting...";
inline constexpr std::string_view kSauceNotice =
    "Writing SAUCE data is not implemented yet. Proceeding anyway...";
inline constexpr std::string_view kNoClearScreenCode =
    "The file doesn'contain any CL code. Aborting...";
inline constexpr std::string_view kNoNoPauseCode =
    "The file doesn'contain any PO code. Aborting...";
inline constexpr std::string_view kHasNoPauseCode =
    "The file all ready contains a PO code. Aborting...";
inline constexpr std::string_view kHasClearScreenCode =
    "The file all ready contains a CL code. Aborting...";
inline constexpr std::string_view kSameFile =
    "Source and destination are the same file. Aborting...";
inline constexpr std::string_view kOverwriteQuestion = "File all ready exists. Overwrite? (y/n): ";
inline constexpr std::string_view kAborting = "Aborting...";

/// The overwrite question as a redirected console shows it: the run's empty
/// line, then the question on a line of its own.
inline std::string questionAfterEmptyLine() {
  std::string text = "\n";
  text += kOverwriteQuestion;
  text += '\n';
  return text;
}

/// The line that refuses an unknown switch, which it shows as given.
inline std::string unknownSwitch(std::string_view argument) {
  return "Unknown switch command [" + std::string(argument) + "]. Aborting...";
}

}  // namespace quorle::testing::texts
