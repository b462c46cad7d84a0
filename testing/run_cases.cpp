/*
 * Supplies two tables of runs, one of refused requests and one of successful conversions. A row
 * gives a name, the input (nullopt where the source is missing), the switches, the expected
 * console text and the expected output, which is nullopt for a refusal. The small helpers build
 * the console text, so that its empty lines are placed in the same way throughout both tables.
 */
#include "testing/run_cases.h"

#include "testing/console_texts.h"
#include "testing/fixtures.h"

namespace quorle::testing {
namespace {

// The record is 128 bytes long, which the cases rely on: two bytes of text before it make the 130
// in SauceLeftBehind. The case with a CR inside the record replaces the byte at 100, so the length
// stays the same.
const std::string kSauceRecord = sauceRecord();
const std::string kCodes = "|CL|POart\r\n";
// It holds no pipe codes, so a conflict expected on it with --cl or --po also shows that conflicts
// are judged before missing codes.
const std::string kText = "a\r\nb\r\n";

/// A refusal's line, alone.
std::string line(std::string_view text) {
  std::string lines(text);
  lines += '\n';
  return lines;
}
/// A refusal's line and the empty line after it.
std::string lineAndEmpty(std::string_view text) { return line(text) + '\n'; }
/// The run's empty line, then a copy's progress.
std::string emptyLineAnd(const std::string& progress) {
  std::string lines = "\n";
  lines += progress;
  return lines;
}

}  // namespace

// Most rows break two rules at once and expect the text of the one judged first, so they pin the
// order of the checks: the sauce conflict, a missing source, the code conflicts, a missing record,
// the line endings, and then the codes. Conflicts and a missing source end with their line;
// refusals that come after the file's content is examined add an empty line.
std::vector<RunCase> refusalCases() {
  using namespace texts;
  // clang-format off
  return {
      {"SauceConflictBeforeExistence", std::nullopt, {"-sauce", "--sauce"},
       line(kAddAndRemoveSauce), std::nullopt},
      {"ExistenceBeforeCodeConflict", std::nullopt, {"-cl", "--cl"}, line(kSourceMissing),
       std::nullopt},
      {"ClearScreenConflict", kText, {"-CL", "--cl"}, line(kAddAndRemoveClearScreen),
       std::nullopt},
      {"ClConflictBeforePoConflict", "x", {"-cl", "--cl", "-po", "--po"},
       line(kAddAndRemoveClearScreen), std::nullopt},
      {"NoPauseConflict", kText, {"--po", "-po"}, line(kAddAndRemoveNoPause), std::nullopt},
      {"NoSauceRecord", kText, {"--sauce"}, lineAndEmpty(kNoSauce), std::nullopt},
      {"LowerCaseSauceIsNoRecord", "xsauce" + std::string(123, ' '),
       {"--sauce"}, lineAndEmpty(kNoSauce), std::nullopt},
      {"NoSauceBeforeCarriageReturns", "a\r\n", {"--sauce", "-crlf"}, lineAndEmpty(kNoSauce),
       std::nullopt},
      {"CarriageReturnsBeforeTheNotice", "a\r\n", {"-crlf", "-sauce"},
       lineAndEmpty(kHasCarriageReturns), std::nullopt},
      {"CarriageReturnOnlyInsideTheRecord",
       "a\nb\n" + kSauceRecord.substr(0, 100) + "\r" + kSauceRecord.substr(101), {"-crlf"},
       lineAndEmpty(kHasCarriageReturns), std::nullopt},
      {"AlreadyLfBeforeTheNotice", "a\n", {"-lf", "-sauce"}, lineAndEmpty(kAlreadyLf),
       std::nullopt},
      {"AlreadyUnix", "a\nb\n", {"-lf"}, lineAndEmpty(kAlreadyLf), std::nullopt},
      {"CarriageReturnsBeforeMissingCl", "a\r\n", {"-crlf", "--cl"},
       lineAndEmpty(kHasCarriageReturns), std::nullopt},
      {"AlreadyLfBeforeMissingPo", "a\n", {"-lf", "--po"}, lineAndEmpty(kAlreadyLf),
       std::nullopt},
      {"NoSauceBeforeMissingCl", "a\n", {"--sauce", "--cl"}, lineAndEmpty(kNoSauce),
       std::nullopt},
      {"NoticeBeforeMissingCl", "a\n", {"-sauce", "--cl"},
       line(kSauceNotice) + lineAndEmpty(kNoClearScreenCode), std::nullopt},
      {"MissingClBeforeMissingPo", "a\n", {"--cl", "--po"}, lineAndEmpty(kNoClearScreenCode),
       std::nullopt},
      {"NoCodesReportsClearScreenFirst", kText, {"--cl", "--po"},
       lineAndEmpty(kNoClearScreenCode), std::nullopt},
      {"NoNoPauseCode", "|clart", {"--po"}, lineAndEmpty(kNoNoPauseCode), std::nullopt},
      {"MissingPoBeforePresentCl", "|CLa\n", {"--po", "-cl"}, lineAndEmpty(kNoNoPauseCode),
       std::nullopt},
      {"PresentPoBeforePresentCl", "|CL|POtext\r\n", {"-po", "-cl"},
       lineAndEmpty(kHasNoPauseCode), std::nullopt},
      {"NoPauseCodeReportedBeforeClearScreen", kCodes, {"-cl", "-po"},
       lineAndEmpty(kHasNoPauseCode), std::nullopt},
      {"ClearScreenCodeInAnyCase", "|cLart", {"-cl"}, lineAndEmpty(kHasClearScreenCode),
       std::nullopt},
      {"ConflictJudgedAfterEverySwitchIsRead", "1\n2\n",
       {"-24", "--Sauce", "-23", "-sauce", "-lf"}, line(kAddAndRemoveSauce), std::nullopt},
  };
  // clang-format on
}

std::vector<RunCase> conversionCases() {
  // Positions are input offsets after each progress update, not output lengths. For kCodes, 11
  // bytes long, the six bytes of removed codes give no update, the letters give 7, 8 and 9, and
  // the CR LF pair gives 11. With a record left behind the size still counts it, so the progress
  // stops at 2 of 130.
  const auto progress = [](std::int64_t size, const std::vector<std::int64_t>& positions) {
    return progressText(percentsAt(size, positions));
  };
  // clang-format off
  return {
      {"AddSauceOnlyCopies", "abc", {"-sauce"},
       line(texts::kSauceNotice) + emptyLineAnd(progress(3, everyPosition(3))), "abc"},
      {"ClearScreenOnEmptyInput", "", {"-cl"}, emptyLineAnd(progressText({})), "|CL"},
      {"BothPrefixes", "abc", {"-po", "-cl"}, emptyLineAnd(progress(3, everyPosition(3))),
       "|CL|POabc"},
      {"RemoveBothCodesAndConvert", kCodes, {"--cl", "--po", "-lf"},
       emptyLineAnd(progress(11, {7, 8, 9, 11})), "art\n"},
      {"CrLfFromUnix", "a\nb\n", {"-crlf"}, emptyLineAnd(progress(4, everyPosition(4))),
       "a\r\nb\r\n"},
      {"SauceLeftBehind", "ab" + kSauceRecord, {"--sauce"}, emptyLineAnd(progress(130, {1, 2})),
       "ab"},
  };
  // clang-format on
}

}  // namespace quorle::testing
