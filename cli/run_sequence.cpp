#include "cli/run_sequence.h"

#include <cstdint>
#include <memory>
#include <new>
#include <string_view>

#include "cli/command_line.h"
#include "cli/console_progress.h"
#include "convert/conversion_pass.h"
#include "convert/input_probes.h"
#include "text/ascii_case.h"

namespace quorle {
namespace {

// Fixed identifiers of the failing points, printed in the failure report.
constexpr std::uint64_t kSiteOpenInput = 0x000000000042B1F0;
constexpr std::uint64_t kSiteCreateOutput = 0x000000000042B3A4;
constexpr std::uint64_t kSiteProbeRead = 0x000000000042C018;
constexpr std::uint64_t kSitePassRead = 0x000000000042C5D8;
constexpr std::uint64_t kSitePassWrite = 0x000000000042C6E0;

constexpr std::string_view kSameFile = "Source and destination are the same file. Aborting...";
constexpr int kOutputOpenAttempts = 3;

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

RunOutcome openFailure(std::uint64_t site, const std::string& path) {
  return {kExitFailure, FailureReport{site, "EFOpenError", "Unable to open file " + quoted(path)}};
}

RunOutcome readFailure(std::uint64_t site, const std::string& path) {
  return {kExitFailure, FailureReport{site, "EReadError", "Unable to read file " + quoted(path)}};
}

RunOutcome writeFailure(const std::string& path) {
  return {kExitFailure,
          FailureReport{kSitePassWrite, "EWriteError", "Unable to write file " + quoted(path)}};
}

/// An input that is the regular file standard output or standard error
/// writes to would take in the console text or the report: the run ends
/// before anything is written there, with the report only where it does not
/// land in the input.
std::optional<RunOutcome> refuseConsoleInput(FileSystem& files, const std::string& path,
                                             const std::optional<FileIdentity>& input) {
  if (!input || !files.isConsoleFile(*input)) return std::nullopt;
  RunOutcome refused = openFailure(kSiteOpenInput, path);
  if (files.isErrorFile(*input)) refused.report.reset();
  return refused;
}

RunOutcome outOfMemory() { return {kExitFailure, outOfMemoryReport()}; }

/// One run of the tool, step by step. Each step either lets the run go on
/// (nothing returned) or ends it with an outcome. The input, once open, is
/// closed whichever way the run ends.
class Run {
 public:
  Run(CommandLine commandLine, ConsoleServices& console, FileSystem& files,
      const PassTuning& tuning)
      : commandLine_(std::move(commandLine)), console_(console), files_(files), tuning_(tuning) {}
  RunOutcome carryOut() {
    if (auto end = judgeOptions()) return *end;
    if (auto end = openInput()) return *end;
    if (auto end = judgeInput()) return *end;
    if (auto end = judgePipeCodes()) return *end;
    if (auto end = refuseSameFile()) return *end;
    console_.writeLine("");
    // Everything the pass needs is taken before the output is touched.
    passBuffers();
    if (auto end = openOutput()) return *end;
    return convert();
  }

 private:
  using Step = std::optional<RunOutcome>;

  const ConversionOptions& options() const { return commandLine_.options; }

  /// The pass's memory, taken at the first call: by the probe that reads
  /// the whole input (into the pass's input block, so that no other memory
  /// is taken or touched for it), else just before the output is opened.
  const PassBuffers& passBuffers() {
    if (!buffers_) buffers_.emplace(tuning_.blockSize);
    return *buffers_;
  }

  /// A refusal: its message line and the end of the run with status 0.
  Step refuse(std::string_view message) {
    console_.writeLine(message);
    return RunOutcome{};
  }

  /// A refusal whose message is followed by an empty line.
  Step refuseWithEmptyLine(std::string_view message) {
    console_.writeLine(message);
    console_.writeLine("");
    return RunOutcome{};
  }

  /// The answer of a probe, or the end of the run when a read failed.
  template <typename Answer>
  Step answerOf(const ProbeResult<Answer>& probed, Answer& answer) {
    if (probed.outcome != IoOutcome::ok) return readFailure(kSiteProbeRead, commandLine_.inputPath);
    answer = probed.answer;
    return std::nullopt;
  }

  Step judgeOptions() {
    if (options().addSauce && options().removeSauce)
      return refuse("You can't add and remove SAUCE data... choose what you want :p");
    if (!files_.exists(commandLine_.inputPath))
      return refuse("Source file, doesn't exist. Aborting...");
    if (options().addClearScreen && options().removeClearScreen)
      return refuse("You can't add and remove CL code... choose what you want :p");
    if (options().addNoPause && options().removeNoPause)
      return refuse("You can't add and remove PO code... choose what you want :p");
    return std::nullopt;
  }

  /// The input, and again by the file actually opened whatever its path
  /// named before, must not be where the console writes. The identity of
  /// the opened file is read once: it stays that file's.
  Step openInput() {
    input_ = files_.openInput(commandLine_.inputPath);
    if (!input_) return openFailure(kSiteOpenInput, commandLine_.inputPath);
    inputIdentity_ = input_->identity();
    return refuseConsoleInput(files_, commandLine_.inputPath, inputIdentity_);
  }

  Step judgeInput() {
    if (options().removeSauce) {
      bool hasSauce = false;
      if (auto end = answerOf(SauceProbe(*input_), hasSauce)) return end;
      if (!hasSauce) return refuseWithEmptyLine("File contains no SAUCE data. Aborting...");
    }
    if (options().lineEnding != LineEndingMode::none) {
      bool present = false;
      if (auto end = answerOf(CarriageReturnProbe(*input_, passBuffers().input.span()), present))
        return end;
      if (present && options().lineEnding == LineEndingMode::crlf)
        return refuseWithEmptyLine("The file all ready contains CRs. Aborting...");
      if (!present && options().lineEnding == LineEndingMode::lf)
        return refuseWithEmptyLine("The file all ready is in LF/Unix format. Aborting...");
    }
    if (options().addSauce)
      console_.writeLine("Writing SAUCE data is not implemented yet. Proceeding anyway...");
    return std::nullopt;
  }

  Step judgePipeCodes() {
    if (auto end = answerOf(LocatePipeCodes(*input_), codes_)) return end;
    if (codes_.clearScreen == kCodeAbsent && options().removeClearScreen)
      return refuseWithEmptyLine("The file doesn'contain any CL code. Aborting...");
    if (codes_.noPause == kCodeAbsent && options().removeNoPause)
      return refuseWithEmptyLine("The file doesn'contain any PO code. Aborting...");
    if (codes_.noPause != kCodeAbsent && options().addNoPause)
      return refuseWithEmptyLine("The file all ready contains a PO code. Aborting...");
    if (codes_.clearScreen != kCodeAbsent && options().addClearScreen)
      return refuseWithEmptyLine("The file all ready contains a CL code. Aborting...");
    return std::nullopt;
  }

  /// Emptying the output would empty the input before it is read. The paths
  /// are compared here, before the question; the files actually opened are
  /// compared again before the output is emptied.
  Step refuseSameFile() {
    if (namesSameFile(files_, commandLine_.inputPath, commandLine_.outputPath))
      return refuseWithEmptyLine(kSameFile);
    return std::nullopt;
  }

  /// The question before a file is overwritten; the end of the run unless
  /// the answer is yes.
  Step confirmOverwrite() {
    console_.writeLine("File all ready exists. Overwrite? (y/n): ");
    // Only a key other than n, or the end of a pipe or a file, is consent; a
    // key pressed to get out, a failed read or a terminal's end is not.
    const KeyPress key = console_.readKey();
    if (!key.mayConsent() || toLowerAscii(key.byte) == 'n')
      return refuseWithEmptyLine("Aborting...");
    return std::nullopt;
  }

  /// Opens the output, judges the file actually opened and only then
  /// empties it.
  Step openOutput() {
    if (auto end = openAgreedOutput()) return *end;
    return judgeOpenedOutput();
  }

  /// Creates the output, or opens what stands at the path once the person
  /// agreed to overwrite that very file (device and inode, links followed).
  /// The question is asked here and nowhere else: again whenever another
  /// file stands at the path by the time it is opened (another process may
  /// swap a link in while the question waits), never about a file twice.
  /// A dangling link is refused, not written through: whoever planted it
  /// would choose where the output lands.
  Step openAgreedOutput() {
    const std::string& path = commandLine_.outputPath;
    // Bounded: a path that keeps changing ends as a failure.
    for (int attempt = 0; attempt < kOutputOpenAttempts; ++attempt) {
      OutputOpening created = files_.createNewOutput(path);
      if (created.file) {
        const std::optional<FileIdentity> identity = created.file->identity();
        return keepOutput(std::move(created.file), identity);
      }
      if (created.error != OutputOpenError::somethingThere || files_.isDanglingLink(path))
        return openFailure(kSiteCreateOutput, path);
      const std::optional<FileIdentity> standing = files_.identityAt(path);
      if (!standing) continue;  // gone again: create it anew
      if (standing != agreed_) {
        if (auto end = confirmOverwrite()) return *end;
        agreed_ = standing;
      }
      OutputOpening existing = files_.openExistingOutput(path);
      if (existing.error == OutputOpenError::nothingThere) continue;
      if (!existing.file) return openFailure(kSiteCreateOutput, path);
      const std::optional<FileIdentity> opened = existing.file->identity();
      if (!opened) return openFailure(kSiteCreateOutput, path);
      // The same-file refusal speaks first; any other file is asked about.
      if (opened == agreed_ || opened == inputIdentity_)
        return keepOutput(std::move(existing.file), opened);
    }
    return openFailure(kSiteCreateOutput, path);
  }

  Step keepOutput(std::unique_ptr<OpenedOutputFile> output,
                  const std::optional<FileIdentity>& identity) {
    output_ = std::move(output);
    outputIdentity_ = identity;
    return std::nullopt;
  }

  /// The opened output is emptied only when it is neither the input
  /// (whatever the path names by now) nor the file the console writes to
  /// (console text and output would mix in one file), and when both
  /// identities can be found: a file that cannot be told apart is not
  /// emptied. An output that cannot be emptied is not written either.
  Step judgeOpenedOutput() {
    const std::optional<FileIdentity>& input = inputIdentity_;
    const std::optional<FileIdentity>& output = outputIdentity_;
    if (input && output && *input == *output) return refuseWithEmptyLine(kSameFile);
    if (!input || !output || files_.isConsoleFile(*output) || !output_->truncate())
      return openFailure(kSiteCreateOutput, commandLine_.outputPath);
    return std::nullopt;
  }

  RunOutcome convert() {
    ConsoleProgress progress(console_);
    const IoOutcome copied =
        ConversionPass(*input_, *output_, options(), codes_, progress, *buffers_, tuning_.lineEnds);
    // Closing is part of writing: some file systems (quotas, network file
    // systems) report a lost write only there.
    const bool closed = output_->close();
    switch (copied) {
      case IoOutcome::ok:
        if (!closed) return writeFailure(commandLine_.outputPath);
        return {};
      case IoOutcome::readError:
        return readFailure(kSitePassRead, commandLine_.inputPath);
      case IoOutcome::writeError:
        return writeFailure(commandLine_.outputPath);
    }
    return {};
  }

  const CommandLine commandLine_;
  ConsoleServices& console_;
  FileSystem& files_;
  const PassTuning& tuning_;
  std::unique_ptr<OpenedInputFile> input_;
  std::optional<FileIdentity> inputIdentity_;  ///< nothing when it could not be found
  std::optional<PassBuffers> buffers_;
  std::unique_ptr<OpenedOutputFile> output_;
  std::optional<FileIdentity> outputIdentity_;
  /// The file at the output path that the person agreed to overwrite.
  std::optional<FileIdentity> agreed_;
  PipeCodeOffsets codes_;
};

}  // namespace

RunOutcome RunSequence(std::span<const std::string> arguments, ConsoleServices& console,
                       FileSystem& files, const PassTuning& tuning) {
  try {
    // Before the first console line: the input named first.
    if (arguments.size() >= kArgumentsOfARun) {
      if (auto refused = refuseConsoleInput(files, arguments[0], files.identityAt(arguments[0])))
        return *refused;
    }
    std::optional<CommandLine> commandLine = parseCommandLine(arguments, console);
    if (!commandLine) return {};
    return Run(std::move(*commandLine), console, files, tuning).carryOut();
  } catch (const std::bad_alloc&) {
    // Whatever was opened is closed by now; the output is emptied only
    // after the pass's memory is in hand.
    return outOfMemory();
  }
}

}  // namespace quorle
