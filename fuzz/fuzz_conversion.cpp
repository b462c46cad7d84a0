// Fuzz target: reads a switch list and an input file from the fuzz data (see
// fuzz_case.h), runs the command-line reading, the probes and the conversion
// pass on in-memory files, and aborts when a property that must hold for
// every input is broken. The plain byte-by-byte copy in reference_pass.cpp is
// the yardstick.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/console_progress.h"
#include "cli/usage_text.h"
#include "console/console_services.h"
#include "convert/block_sizes.h"
#include "convert/conversion_pass.h"
#include "convert/input_probes.h"
#include "fuzz/fuzz_case.h"
#include "fuzz/memory_files.h"
#include "fuzz/recording_progress.h"
#include "console/redirected_terminal.h"
#include "fuzz/reference_pass.h"
#include "text/ascii_case.h"
#include "text/byte_names.h"

namespace quorle::fuzz {
namespace {

void require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "quorle fuzz: property broken: %s\n", property);
  std::abort();
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::string withoutLineEnds(std::string_view text) {
  std::string kept;
  std::copy_if(text.begin(), text.end(), std::back_inserter(kept),
               [](char c) { return c != kCR && c != kLF; });
  return kept;
}

// ---------------------------------------------------------------------------
// Command line

/// The switches as the tool must read them, written out again here so that
/// the tool's own table is checked against an independent copy.
struct ExpectedSwitch {
  std::string_view spelling;
  void (*apply)(ConversionOptions&);
};

// clang-format off
constexpr ExpectedSwitch kExpectedSwitches[] = {
    {"-CL",     [](ConversionOptions& o) { o.addClearScreen = true; }},
    {"-PO",     [](ConversionOptions& o) { o.addNoPause = true; }},
    {"--CL",    [](ConversionOptions& o) { o.removeClearScreen = true; }},
    {"--PO",    [](ConversionOptions& o) { o.removeNoPause = true; }},
    {"--SAUCE", [](ConversionOptions& o) { o.removeSauce = true; }},
    {"-SAUCE",  [](ConversionOptions& o) { o.addSauce = true; }},
    {"-LF",     [](ConversionOptions& o) { o.lineEnding = LineEndingMode::lf; }},
    {"-CRLF",   [](ConversionOptions& o) { o.lineEnding = LineEndingMode::crlf; }},
    {"-23",     [](ConversionOptions& o) { o.maxLines = 23; }},
    {"-24",     [](ConversionOptions& o) { o.maxLines = 24; }},
    {"-25",     [](ConversionOptions& o) { o.maxLines = 25; }},
};
// clang-format on

/// Each argument cut to 255 bytes and upper-cased, then looked up; nothing
/// (and the argument in `unknown`) for the first that matches no switch.
std::optional<ConversionOptions> expectedOptions(const std::vector<std::string>& switches,
                                                 std::string* unknown) {
  ConversionOptions options;
  for (const std::string& argument : switches) {
    const std::string spelling = upperCasedAscii(std::string_view(argument).substr(0, 255));
    const auto* row = std::find_if(std::begin(kExpectedSwitches), std::end(kExpectedSwitches),
                                   [&](const ExpectedSwitch& s) { return s.spelling == spelling; });
    if (row == std::end(kExpectedSwitches)) {
      *unknown = argument;
      return std::nullopt;
    }
    row->apply(options);
  }
  return options;
}

std::optional<ConversionOptions> readCommandLine(const FuzzCase& fuzzCase) {
  std::vector<std::string> arguments = {"in.ans", "out.ans"};
  arguments.insert(arguments.end(), fuzzCase.switches.begin(), fuzzCase.switches.end());
  RedirectedTerminal terminal;
  std::optional<CommandLine> commandLine;
  {
    ConsoleServices console(terminal);
    console.consoleStart();
    commandLine = parseCommandLine(arguments, console);
  }
  if (fuzzCase.switches.empty()) {
    require(!commandLine && terminal.written == kUsageText, "two paths get the usage text");
    return std::nullopt;
  }
  std::string unknown;
  const std::optional<ConversionOptions> expected = expectedOptions(fuzzCase.switches, &unknown);
  if (!expected) {
    // The console may wrap a long line; the text itself must be exact.
    require(!commandLine &&
                withoutLineEnds(terminal.written) ==
                    withoutLineEnds("Unknown switch command [" + unknown + "]. Aborting...\n"),
            "an unknown switch is named and stops the reading");
    return std::nullopt;
  }
  require(commandLine && commandLine->options == *expected && terminal.written.empty(),
          "known switches fill the options silently");
  require(commandLine->inputPath == "in.ans" && commandLine->outputPath == "out.ans",
          "the paths are taken unchanged");
  return commandLine->options;
}

// ---------------------------------------------------------------------------
// Probes

MemoryInput inputFor(const FuzzCase& fuzzCase) {
  return MemoryInput(fuzzCase.file, fuzzCase.readableBytes, fuzzCase.failingFrom,
                     fuzzCase.largestRead, fuzzCase.sizeUnknown);
}

/// How many bytes from the start can be read; the whole file without faults.
std::int64_t readableBytes(const FuzzCase& fuzzCase) {
  std::int64_t readable = std::ssize(fuzzCase.file);
  if (fuzzCase.readableBytes >= 0) readable = std::min(readable, fuzzCase.readableBytes);
  if (fuzzCase.failingFrom >= 0) readable = std::min(readable, fuzzCase.failingFrom);
  return readable;
}

struct CodeOffsets {
  std::int64_t clearScreen;
  std::int64_t noPause;
};

CodeOffsets checkProbes(const FuzzCase& fuzzCase) {
  const std::string_view file = fuzzCase.file;
  const std::int64_t readable = readableBytes(fuzzCase);
  const bool wholeFile = readable == std::ssize(file) && !fuzzCase.sizeUnknown;
  const std::string_view visible = file.substr(0, static_cast<std::size_t>(readable));

  MemoryInput input = inputFor(fuzzCase);
  const bool sauce = SauceProbe(input);
  // Only the identifier at the start of the record is read.
  const auto identifierEnd = std::ssize(file) - static_cast<std::int64_t>(kSauceSize) + 5;
  if (fuzzCase.sizeUnknown) {
    require(!sauce, "the SAUCE probe answers no without a size");
  } else if (identifierEnd <= readable) {
    require(sauce == referenceSauce(file), "the SAUCE probe");
  } else {
    require(!sauce, "the SAUCE probe answers no when the record cannot be read");
  }

  const CarriageReturnAnswer carriageReturn =
      fuzzCase.blockSize > 0 ? CarriageReturnProbeInBlocks(input, fuzzCase.blockSize)
                             : CarriageReturnProbe(input);
  if (wholeFile) {
    require(carriageReturn == (referenceCarriageReturn(file) ? CarriageReturnAnswer::present
                                                             : CarriageReturnAnswer::absent),
            "the carriage-return probe");
  } else {
    require(carriageReturn != CarriageReturnAnswer::absent || fuzzCase.sizeUnknown,
            "the carriage-return probe never answers 'absent' for a file it could not read");
    require(carriageReturn != CarriageReturnAnswer::present || referenceCarriageReturn(visible),
            "the carriage-return probe finds only a CR that is there");
  }

  const CodeOffsets offsets{PipeCodeLocator(input, 'c', 'l'), PipeCodeLocator(input, 'p', 'o')};
  // The codes stand in the first six bytes; the locator reads nothing else.
  if (readable >= std::min<std::int64_t>(std::ssize(file), 6)) {
    require(offsets.clearScreen == referencePipeCode(file, 'c', 'l') &&
                offsets.noPause == referencePipeCode(file, 'p', 'o'),
            "the pipe-code locator");
  } else {
    for (const std::int64_t offset : {offsets.clearScreen, offsets.noPause})
      require(offset == kCodeAbsent || offset + 3 <= readable,
              "the pipe-code locator finds only a code it could read");
  }
  return offsets;
}

// ---------------------------------------------------------------------------
// Conversion pass

std::string prefixCodes(const ConversionOptions& options) {
  return std::string(options.addClearScreen ? "|CL" : "") + (options.addNoPause ? "|PO" : "");
}

/// The input bytes the copy draws on: up to the end offset, less the codes
/// that the options remove.
std::string keptBytes(std::string_view file, const ConversionOptions& options, CodeOffsets offsets,
                      std::int64_t endOffset) {
  std::string kept;
  for (std::int64_t position = 0; position < endOffset; ++position) {
    const auto insideCode = [&](bool removed, std::int64_t offset) {
      return removed && offset >= 0 && position >= offset && position < offset + 3;
    };
    if (insideCode(options.removeClearScreen, offsets.clearScreen) ||
        insideCode(options.removeNoPause, offsets.noPause))
      continue;
    kept += file[static_cast<std::size_t>(position)];
  }
  return kept;
}

/// Properties of whatever the output holds, finished or not.
void checkOutputBytes(std::string_view output, std::string_view file,
                      const ConversionOptions& options) {
  if (options.lineEnding == LineEndingMode::lf)
    require(output.find(kCR) == std::string_view::npos, "no CR after -lf");
  if (options.lineEnding == LineEndingMode::crlf) {
    for (std::size_t i = 0; i < output.size(); ++i)
      require(output[i] != kLF || (i > 0 && output[i - 1] == kCR), "no lone LF after -crlf");
  }
  if (options.maxLines != -1)
    require(std::count(output.begin(), output.end(), kLF) <= options.maxLines,
            "no more line ends than the line limit");
  if (options.removeSauce) {
    const std::int64_t copied = std::max<std::int64_t>(std::ssize(file) - 128, 0);
    const std::int64_t growth = options.lineEnding == LineEndingMode::crlf ? 2 : 1;
    require(std::ssize(output) <= std::ssize(prefixCodes(options)) + growth * copied,
            "--sauce output is never longer than the input less 128 bytes");
  }
}

/// A finished copy: exactly the plain copy, its progress and its console text.
void checkCompleteCopy(std::string_view output, const ReferenceCopy& reference,
                       const RecordingProgress& progress, const std::string& consoleText,
                       std::string_view kept, const ConversionOptions& options) {
  const std::string prefix = prefixCodes(options);
  require(startsWith(output, prefix), "the codes asked for come first");
  // Codes that are removed take nothing else with them: apart from line
  // ends, the copy is the input less the codes (up to the line limit).
  const std::string copiedText = withoutLineEnds(output.substr(prefix.size()));
  const std::string keptText = withoutLineEnds(kept);
  const bool limitReached =
      options.maxLines != -1 && std::count(output.begin(), output.end(), kLF) == options.maxLines;
  require(limitReached ? startsWith(keptText, copiedText) : copiedText == keptText,
          "removing a code removes nothing else");
  require(output == reference.output, "the output equals the plain byte-by-byte copy");
  require(progress.percents == reference.updates, "one progress update per byte copied");
  require(progress.begins == 1 && progress.finishes == 1,
          "the progress field is begun and finished");
  // On a redirected console every update appends its four characters.
  require(consoleText.size() == 1 + 13 + 4 * reference.updates.size() + 2,
          "the console text has the length the iteration count implies");
  std::string expected = "\nProgress: ...";
  for (const int percent : reference.updates) {
    const std::string digits = std::to_string(percent);
    expected += std::string(3 - digits.size(), ' ') + digits + "%";
  }
  require(consoleText == expected + "\n\n", "the console text");
}

void checkPass(const FuzzCase& fuzzCase, const ConversionOptions& options, CodeOffsets offsets) {
  MemoryInput input = inputFor(fuzzCase);
  MemoryOutput output(fuzzCase.outputCapacity);
  RedirectedTerminal terminal;
  std::optional<RecordingProgress> progress;
  IoOutcome outcome;
  {
    ConsoleServices console(terminal);
    console.consoleStart();
    console.writeLine("");  // the run's empty line before the copy
    ConsoleProgress consoleProgress(console);
    progress.emplace(consoleProgress);
    outcome = fuzzCase.blockSize > 0
                  ? ConversionPassInBlocks(input, output, options, offsets.clearScreen,
                                           offsets.noPause, *progress, fuzzCase.blockSize)
                  : ConversionPass(input, output, options, offsets.clearScreen, offsets.noPause,
                                   *progress);
  }
  require(progress->wellFormed, "progress updates come between begin and finish, never falling");
  checkOutputBytes(output.bytes, fuzzCase.file, options);
  if (fuzzCase.sizeUnknown) return;  // nothing more is promised without a size

  const ReferenceCopy reference =
      referencePass(fuzzCase.file, options, offsets.clearScreen, offsets.noPause);
  const std::int64_t readable = readableBytes(fuzzCase);
  const bool inputSound = readable >= reference.endOffset;
  const bool outputSound =
      fuzzCase.outputCapacity < 0 || fuzzCase.outputCapacity >= std::ssize(reference.output);
  const bool inputFailsCopy = reference.bytesNeeded > readable;

  switch (outcome) {
    case IoOutcome::ok:
      require(!inputFailsCopy, "a read failure is never hidden");
      require(outputSound, "a refused write is never hidden");
      checkCompleteCopy(output.bytes, reference, *progress, terminal.written,
                        keptBytes(fuzzCase.file, options, offsets, reference.endOffset), options);
      break;
    case IoOutcome::readError:
      require(!inputSound, "a read error only when a read failed");
      require(startsWith(reference.output, output.bytes), "a failed copy is a prefix of the copy");
      break;
    case IoOutcome::writeError:
      require(!outputSound, "a write error only when a write was refused");
      require(startsWith(reference.output, output.bytes), "a failed copy is a prefix of the copy");
      break;
  }
}

}  // namespace
}  // namespace quorle::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorle::fuzz;
  const FuzzCase fuzzCase =
      decodeFuzzCase(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::optional<quorle::ConversionOptions> options = readCommandLine(fuzzCase);
  if (!options) return 0;
  const CodeOffsets offsets = checkProbes(fuzzCase);
  checkPass(fuzzCase, *options, offsets);
  return 0;
}
