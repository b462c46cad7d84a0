/*
 * Runs whole argument lists through the parser in process and checks both results, the command
 * line and the text left on the console. Lists made only to test options go through optionsOf,
 * which supplies the paths and demands a silent console. Tests of paths, of list length and of
 * refusals call parse directly, and a refusal must leave no command line besides printing exactly
 * the expected text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/usage_text.h"
#include "testing/console_texts.h"
#include "testing/fixtures.h"
#include "testing/in_process_run.h"

namespace quorle {
namespace {

using Parsed = testing::ParsedInProcess;

Parsed parse(const std::vector<std::string>& arguments) {
  return testing::parseInProcess(arguments);
}

// Two fixed paths go in front, so one switch is enough to reach the three-argument minimum. After
// a failed parse the default options are returned, so the caller's comparisons still run instead
// of reading an empty optional.
ConversionOptions optionsOf(std::vector<std::string> switches) {
  std::vector<std::string> arguments = {"in.ans", "out.ans"};
  arguments.insert(arguments.end(), switches.begin(), switches.end());
  Parsed parsed = parse(arguments);
  EXPECT_TRUE(parsed.commandLine.has_value()) << parsed.console;
  EXPECT_EQ(parsed.console, "");
  return parsed.commandLine ? parsed.commandLine->options : ConversionOptions{};
}

TEST(CommandLine, EachSwitchSetsItsFieldInAnyLetterCase) {
  struct Case {
    std::string argument;
    ConversionOptions expected;
  };
  // Starts from default options and changes one field, so comparing whole structs also catches a
  // switch that sets a field besides its own.
  auto with = [](auto set) {
    ConversionOptions options;
    set(options);
    return options;
  };
  const Case cases[] = {
      {"-cl", with([](auto& o) { o.addClearScreen = true; })},
      {"-Cl", with([](auto& o) { o.addClearScreen = true; })},
      {"-cL", with([](auto& o) { o.addClearScreen = true; })},
      {"-PO", with([](auto& o) { o.addNoPause = true; })},
      {"--cl", with([](auto& o) { o.removeClearScreen = true; })},
      {"--pO", with([](auto& o) { o.removeNoPause = true; })},
      {"--Sauce", with([](auto& o) { o.removeSauce = true; })},
      {"-sauce", with([](auto& o) { o.addSauce = true; })},
      {"-LF", with([](auto& o) { o.lineEnding = LineEndingMode::lf; })},
      {"-CrLf", with([](auto& o) { o.lineEnding = LineEndingMode::crlf; })},
      {"-23", with([](auto& o) { o.maxLines = 23; })},
      {"-24", with([](auto& o) { o.maxLines = 24; })},
      {"-25", with([](auto& o) { o.maxLines = 25; })},
  };
  for (const Case& c : cases) EXPECT_EQ(optionsOf({c.argument}), c.expected) << c.argument;
}

TEST(CommandLine, LastLineEndingAndLineLimitWin) {
  // Here 23 must beat an earlier 25, and below 24 must beat an earlier 23, so neither the smaller
  // nor the larger limit wins by value. The line endings are tried in both orders for the same
  // reason.
  const ConversionOptions options = optionsOf({"-Cl", "--SAUCE", "-lf", "-crlf", "-25", "-23"});
  EXPECT_TRUE(options.addClearScreen);
  EXPECT_TRUE(options.removeSauce);
  EXPECT_EQ(options.lineEnding, LineEndingMode::crlf);
  EXPECT_EQ(options.maxLines, 23);
  EXPECT_EQ(optionsOf({"-crlf", "-lf"}).lineEnding, LineEndingMode::lf);
  EXPECT_EQ(optionsOf({"-23", "-24"}).maxLines, 24);
}

TEST(CommandLine, KeepsPathsByteForByte) {
  // The leading space must survive, the lone E4 byte is not valid UTF-8, and the second path looks
  // like a switch but stands where a path is expected.
  Parsed parsed = parse({" in\xE4.ans", "-out", "-lf"});
  ASSERT_TRUE(parsed.commandLine);
  EXPECT_EQ(parsed.commandLine->inputPath, " in\xE4.ans");
  EXPECT_EQ(parsed.commandLine->outputPath, "-out");
}

TEST(CommandLine, ManySwitchesAreAllRead) {
  std::vector<std::string> arguments = {"a", "b"};
  // Only the last of the 303 arguments asks for CRLF, so a parser that stopped early would still
  // answer LF.
  for (int i = 0; i < 300; ++i) arguments.emplace_back("-lf");
  arguments.emplace_back("-crlf");
  Parsed parsed = parse(arguments);
  ASSERT_TRUE(parsed.commandLine);
  EXPECT_EQ(parsed.commandLine->options.lineEnding, LineEndingMode::crlf);
}

TEST(CommandLine, UnknownSwitchStopsWithItsArgumentAsGiven) {
  struct Case {
    std::vector<std::string> arguments;
    std::string console;
  };
  // A trailing space is not trimmed and an empty argument is not skipped. With -lf, -Bogus and
  // -zz, the known switch passes and only the first unknown one is named.
  const Case cases[] = {
      {{"a", "b", "-x"}, testing::texts::unknownSwitch("-x") + "\n"},
      {{"a", "b", "-cl "}, testing::texts::unknownSwitch("-cl ") + "\n"},
      {{"a", "b", ""}, testing::texts::unknownSwitch("") + "\n"},
      {{"a", "b", "-lf", "-Bogus", "-zz"}, testing::texts::unknownSwitch("-Bogus") + "\n"},
      {{"a", "b", "-cl\xE4"}, testing::texts::unknownSwitch("-cl\xE4") + "\n"},
  };
  for (const Case& c : cases) {
    Parsed parsed = parse(c.arguments);
    EXPECT_FALSE(parsed.commandLine);
    EXPECT_EQ(parsed.console, c.console);
  }
}

TEST(CommandLine, FewerThanThreeArgumentsPrintTheUsageText) {
  for (const auto& arguments : std::vector<std::vector<std::string>>{{}, {"a"}, {"a", "b"}}) {
    Parsed parsed = parse(arguments);
    EXPECT_FALSE(parsed.commandLine);
    EXPECT_EQ(parsed.console, testing::goldenUsageText());
  }
}

}  // namespace
}  // namespace quorle
