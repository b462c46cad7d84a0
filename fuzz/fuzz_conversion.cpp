// Fuzz target: reads a switch list and an input file from the fuzz data (see
// fuzz_case.h), checks the command-line reading and the probes on their own,
// then drives the tool's real run over an in-memory file system and aborts
// when a property that must hold for every input is broken. The plain
// byte-by-byte copy in testing/reference_pass.cpp is the yardstick.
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
#include "cli/run_sequence.h"
#include "console/console_services.h"
#include "convert/input_probes.h"
#include "fuzz/fuzz_case.h"
#include "testing/console_texts.h"
#include "testing/fixtures.h"
#include "testing/in_process_run.h"
#include "testing/memory_file_system.h"
#include "testing/memory_files.h"
#include "testing/redirected_terminal.h"
#include "testing/reference_pass.h"
#include "testing/tuned_pass.h"
#include "text/ascii_case.h"
#include "text/byte_names.h"

namespace quorle::fuzz {
namespace {

using namespace quorle::testing;

void require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "quorle fuzz: property broken: %s\n", property);
  std::abort();
}

std::string withoutLineEnds(std::string_view text) {
  std::string kept;
  std::copy_if(text.begin(), text.end(), std::back_inserter(kept),
               [](char c) { return c != kCR && c != kLF; });
  return kept;
}

// ---------------------------------------------------------------------------
// Command line

/// The options of a command line holding only these switches; nothing
/// when one of them is unknown.
std::optional<ConversionOptions> optionsOf(const std::vector<std::string>& switches) {
  std::vector<std::string> arguments = {"in.ans", "out.ans"};
  arguments.insert(arguments.end(), switches.begin(), switches.end());
  const std::optional<CommandLine> commandLine = parseInProcess(arguments).commandLine;
  if (!commandLine) return std::nullopt;
  return commandLine->options;
}

/// Every setting that `single` makes differently from the defaults, made
/// over `options`: the later switch wins.
void foldIn(ConversionOptions& options, const ConversionOptions& single) {
  const ConversionOptions defaults;
  const auto take = [](auto& field, const auto& value, const auto& unset) {
    if (value != unset) field = value;
  };
  take(options.addClearScreen, single.addClearScreen, defaults.addClearScreen);
  take(options.addNoPause, single.addNoPause, defaults.addNoPause);
  take(options.removeClearScreen, single.removeClearScreen, defaults.removeClearScreen);
  take(options.removeNoPause, single.removeNoPause, defaults.removeNoPause);
  take(options.removeSauce, single.removeSauce, defaults.removeSauce);
  take(options.addSauce, single.addSauce, defaults.addSauce);
  take(options.lineEnding, single.lineEnding, defaults.lineEnding);
  take(options.maxLines, single.maxLines, defaults.maxLines);
}

/// The list read one switch at a time: the fold of what each switch does
/// alone, or nothing (and the argument in `unknown`) at the first switch
/// that is unknown alone.
std::optional<ConversionOptions> foldOfSingleSwitches(const std::vector<std::string>& switches,
                                                      std::string* unknown) {
  ConversionOptions options;
  for (const std::string& argument : switches) {
    const std::optional<ConversionOptions> single = optionsOf({argument});
    if (!single) {
      *unknown = argument;
      return std::nullopt;
    }
    foldIn(options, *single);
  }
  return options;
}

/// The switches with every ASCII letter in the other case.
std::vector<std::string> otherCase(std::vector<std::string> switches) {
  for (std::string& argument : switches) {
    for (char& c : argument) c = c == toUpperAscii(c) ? toLowerAscii(c) : toUpperAscii(c);
  }
  return switches;
}

/// The switches with every byte past the 255th changed: only the first 255
/// bytes of an argument are compared.
std::vector<std::string> otherBytesPast255(std::vector<std::string> switches) {
  for (std::string& argument : switches) {
    if (argument.size() > 255) {
      for (std::size_t i = 255; i < argument.size(); ++i)
        argument[i] = static_cast<char>(~argument[i]);
    } else if (argument.size() == 255) {
      argument += "X";
    }
  }
  return switches;
}

std::optional<ConversionOptions> readCommandLine(const FuzzCase& fuzzCase) {
  std::vector<std::string> arguments = {"in.ans", "out.ans"};
  arguments.insert(arguments.end(), fuzzCase.switches.begin(), fuzzCase.switches.end());
  const ParsedInProcess parsed = parseInProcess(arguments);
  const std::optional<CommandLine>& commandLine = parsed.commandLine;
  if (fuzzCase.switches.empty()) {
    require(!commandLine && parsed.console == goldenUsageText(), "two paths get the usage text");
    return std::nullopt;
  }
  std::string unknown;
  const std::optional<ConversionOptions> expected =
      foldOfSingleSwitches(fuzzCase.switches, &unknown);
  require(optionsOf(otherCase(fuzzCase.switches)) == expected,
          "the letter case of a switch changes nothing");
  require(optionsOf(otherBytesPast255(fuzzCase.switches)) == expected,
          "the bytes of a switch past the 255th change nothing");
  if (!expected) {
    // The console may wrap a long line; the text itself must be exact.
    require(!commandLine &&
                withoutLineEnds(parsed.console) == withoutLineEnds(texts::unknownSwitch(unknown)),
            "an unknown switch is named and stops the reading");
    return std::nullopt;
  }
  require(commandLine && commandLine->options == *expected && parsed.console.empty(),
          "a switch list reads as its single switches, one after the other, silently");
  require(commandLine->inputPath == "in.ans" && commandLine->outputPath == "out.ans",
          "the paths are taken unchanged");
  return commandLine->options;
}

// ---------------------------------------------------------------------------
// Probes

/// Gives an input the faults of the fuzz case.
void applyInputFaults(const FuzzCase& fuzzCase, MemoryInputFile& input) {
  input.reportedSize = std::ssize(fuzzCase.file);
  if (fuzzCase.readableBytes >= 0 && fuzzCase.readableBytes < std::ssize(fuzzCase.file))
    input.bytes.resize(static_cast<std::size_t>(fuzzCase.readableBytes));
  if (fuzzCase.failingFrom >= 0) input.failFrom = fuzzCase.failingFrom;
  if (fuzzCase.largestRead > 0) input.maxChunk = fuzzCase.largestRead;
  input.sizeUnknown = fuzzCase.sizeUnknown;
}

MemoryInputFile inputFor(const FuzzCase& fuzzCase) {
  MemoryInputFile input(fuzzCase.file);
  applyInputFaults(fuzzCase, input);
  return input;
}

/// How many bytes from the start can be read; the whole file without faults.
std::int64_t readableBytes(const FuzzCase& fuzzCase) {
  std::int64_t readable = std::ssize(fuzzCase.file);
  if (fuzzCase.readableBytes >= 0) readable = std::min(readable, fuzzCase.readableBytes);
  if (fuzzCase.failingFrom >= 0) readable = std::min(readable, fuzzCase.failingFrom);
  return readable;
}

/// The probes' block size of the case; the tool's own without one.
PassTuning tuningFor(const FuzzCase& fuzzCase) {
  PassTuning tuning;
  if (fuzzCase.blockSize > 0) tuning.blockSize = fuzzCase.blockSize;
  return tuning;
}

PipeCodeOffsets checkProbes(const FuzzCase& fuzzCase) {
  const std::string_view file = fuzzCase.file;
  const std::int64_t readable = readableBytes(fuzzCase);
  const bool wholeFile = readable == std::ssize(file) && !fuzzCase.sizeUnknown;
  const std::string_view visible = file.substr(0, static_cast<std::size_t>(readable));

  MemoryInputFile input = inputFor(fuzzCase);
  const ProbeResult<bool> sauce = SauceProbe(input);
  // Only the identifier at the start of the record is read.
  const auto identifierEnd = std::ssize(file) - static_cast<std::int64_t>(kSauceSize) + 5;
  if (fuzzCase.sizeUnknown) {
    require(sauce.outcome == IoOutcome::readError, "the SAUCE probe fails without a size");
  } else if (identifierEnd <= readable) {
    require(sauce.outcome == IoOutcome::ok && sauce.answer == referenceSauce(file),
            "the SAUCE probe");
  } else {
    require(sauce.outcome == IoOutcome::readError || !sauce.answer,
            "the SAUCE probe never finds a record it could not read");
  }

  const ProbeResult<bool> carriageReturn = tunedCarriageReturnProbe(input, tuningFor(fuzzCase));
  if (wholeFile) {
    require(carriageReturn.outcome == IoOutcome::ok &&
                carriageReturn.answer == referenceCarriageReturn(file),
            "the carriage-return probe");
  } else {
    require(carriageReturn.outcome == IoOutcome::readError || carriageReturn.answer ||
                fuzzCase.sizeUnknown,
            "the carriage-return probe never answers 'absent' for a file it could not read");
    require(carriageReturn.outcome == IoOutcome::readError || !carriageReturn.answer ||
                referenceCarriageReturn(visible),
            "the carriage-return probe finds only a CR that is there");
  }

  const ProbeResult<PipeCodeOffsets> located = LocatePipeCodes(input);
  const PipeCodeOffsets offsets = located.answer;
  // The codes stand in the first six bytes; the locator reads nothing else,
  // and fails only when one of those reads fails (a read at the end of the
  // file included: the fault fails it too).
  if (located.outcome != IoOutcome::ok) {
    require(fuzzCase.failingFrom >= 0 && fuzzCase.failingFrom < 6,
            "the pipe-code locator fails only where one of its reads fails");
  } else if (readable >= std::min<std::int64_t>(std::ssize(file), 6)) {
    require(offsets == referencePipeCodes(file), "the pipe-code locator");
  } else {
    for (const std::int64_t offset : {offsets.clearScreen, offsets.noPause})
      require(offset == kCodeAbsent || offset + 3 <= readable,
              "the pipe-code locator finds only a code it could read");
  }
  return offsets;
}

// ---------------------------------------------------------------------------
// The whole run

/// What the run must print before the copy starts, or the refusal that ends
/// it, judged from the reference probes in the tool's fixed order.
struct ExpectedJudgement {
  std::string consoleText;
  bool refused = false;
};

ExpectedJudgement refusal(std::string text, std::string_view message, bool emptyLine) {
  text += message;
  text += emptyLine ? "\n\n" : "\n";
  return {text, true};
}

ExpectedJudgement expectedJudgement(std::string_view file, const ConversionOptions& options) {
  if (options.addSauce && options.removeSauce) return refusal("", texts::kAddAndRemoveSauce, false);
  if (options.addClearScreen && options.removeClearScreen)
    return refusal("", texts::kAddAndRemoveClearScreen, false);
  if (options.addNoPause && options.removeNoPause)
    return refusal("", texts::kAddAndRemoveNoPause, false);
  if (options.removeSauce && !referenceSauce(file)) return refusal("", texts::kNoSauce, true);
  const bool carriageReturn = referenceCarriageReturn(file);
  if (options.lineEnding == LineEndingMode::crlf && carriageReturn)
    return refusal("", texts::kHasCarriageReturns, true);
  if (options.lineEnding == LineEndingMode::lf && !carriageReturn)
    return refusal("", texts::kAlreadyLf, true);
  std::string text;
  if (options.addSauce) {
    text = texts::kSauceNotice;
    text += '\n';
  }
  const PipeCodeOffsets codes = referencePipeCodes(file);
  const bool clearScreen = codes.clearScreen != kCodeAbsent;
  const bool noPause = codes.noPause != kCodeAbsent;
  if (!clearScreen && options.removeClearScreen)
    return refusal(text, texts::kNoClearScreenCode, true);
  if (!noPause && options.removeNoPause) return refusal(text, texts::kNoNoPauseCode, true);
  if (noPause && options.addNoPause) return refusal(text, texts::kHasNoPauseCode, true);
  if (clearScreen && options.addClearScreen) return refusal(text, texts::kHasClearScreenCode, true);
  return {text + "\n", false};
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
  if (options.maxLines)
    require(std::count(output.begin(), output.end(), kLF) <= *options.maxLines,
            "no more line ends than the line limit");
  if (options.removeSauce) {
    const std::int64_t copied = std::max<std::int64_t>(std::ssize(file) - 128, 0);
    const std::int64_t growth = options.lineEnding == LineEndingMode::crlf ? 2 : 1;
    const std::int64_t prefix = (options.addClearScreen ? 3 : 0) + (options.addNoPause ? 3 : 0);
    require(std::ssize(output) <= prefix + growth * copied,
            "--sauce output is never longer than the input less 128 bytes");
  }
}

struct RunResult {
  RunOutcome outcome;
  std::string consoleText;
  std::optional<std::string> output;
};

RunResult runTheTool(const FuzzCase& fuzzCase, const std::vector<std::string>& arguments) {
  MemoryFileSystem files;
  files.addFile("in.ans", fuzzCase.file);
  files.inputFaults = [&](MemoryInputFile& input) {
    applyInputFaults(fuzzCase, input);
    // Block edges of the case: the run's blocks end where its reads do.
    if (fuzzCase.blockSize > 0) input.maxChunk = std::min(input.maxChunk, fuzzCase.blockSize);
  };
  if (fuzzCase.outputCapacity >= 0)
    files.outputCapacity = static_cast<std::size_t>(fuzzCase.outputCapacity);
  RedirectedTerminal terminal;
  RunResult result;
  result.outcome = runInProcess(arguments, terminal, files);
  result.consoleText = terminal.written;
  result.output = files.contents("out.ans");
  return result;
}

/// A run on sound files: exactly the judgement, the plain copy and its
/// progress, and status 0.
void checkSoundRun(const RunResult& run, const FuzzCase& fuzzCase,
                   const ConversionOptions& options) {
  require(run.outcome.exitStatus == kExitDone && !run.outcome.report, "a sound run ends with 0");
  const ExpectedJudgement judgement = expectedJudgement(fuzzCase.file, options);
  if (judgement.refused) {
    require(run.consoleText == judgement.consoleText, "the first failing check decides");
    require(!run.output, "a refused run creates no output");
    return;
  }
  const ReferenceCopy reference =
      referencePass(fuzzCase.file, options, referencePipeCodes(fuzzCase.file));
  require(run.output == reference.output, "the output equals the plain byte-by-byte copy");
  require(run.consoleText == judgement.consoleText + progressText(reference.updates),
          "the console text: the judgement, one progress update per byte copied, the end");
}

/// A run with a faulty input or a full output: a failure is reported, never
/// hidden, and what was written is the start of the copy.
void checkFaultyRun(const RunResult& run, const FuzzCase& fuzzCase,
                    const ConversionOptions& options, PipeCodeOffsets offsets) {
  const std::optional<FailureReport>& report = run.outcome.report;
  require(run.outcome.exitStatus == (report ? kExitFailure : kExitDone),
          "status 217 goes with a report and only with one");
  if (!run.output) return;
  checkOutputBytes(*run.output, fuzzCase.file, options);
  if (fuzzCase.sizeUnknown) return;  // nothing more is promised without a size
  const ReferenceCopy reference = referencePass(fuzzCase.file, options, offsets);
  require(startsWith(reference.output, *run.output), "what was written is the start of the copy");
  if (report) {
    require(report->className == "EReadError" || report->className == "EWriteError",
            "a copy fails only by a read or a write");
    return;
  }
  require(reference.bytesNeeded <= readableBytes(fuzzCase), "a read failure is never hidden");
  require(*run.output == reference.output, "a copy that ends with 0 is complete");
}

void checkRun(const FuzzCase& fuzzCase, const ConversionOptions& options, PipeCodeOffsets offsets) {
  std::vector<std::string> arguments = {"in.ans", "out.ans"};
  arguments.insert(arguments.end(), fuzzCase.switches.begin(), fuzzCase.switches.end());
  const RunResult run = runTheTool(fuzzCase, arguments);
  if (fuzzCase.inputFaulty() || fuzzCase.outputCapacity >= 0) {
    checkFaultyRun(run, fuzzCase, options, offsets);
  } else {
    checkSoundRun(run, fuzzCase, options);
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
  const quorle::PipeCodeOffsets offsets = checkProbes(fuzzCase);
  checkRun(fuzzCase, *options, offsets);
  return 0;
}
