#pragma once

#include <string>
#include <string_view>
#include <vector>

/// Fault injection at the level of system calls: reads the trace of one run
/// of the tool (strace's log), chooses the calls to fail and the errors
/// each can really give, and makes the strace command that fails exactly
/// one of them in a later run.
namespace quorle::testing {

/// One system call of a traced run.
struct TracedCall {
  std::string name;
  /// Which call of this name it is since the program started (1: the
  /// first), as strace counts for `when=`.
  int ordinal = 0;
  /// What it acts on: "input", "output", "fd 1", "path out.ans",
  /// "memory", with an ioctl's or fcntl's request after it; empty when it
  /// acts on nothing of the run (the loader's files, the clock).
  std::string target;
  /// The line as strace wrote it, for the report.
  std::string line;
};

/// One run's failing call: the call and the error it returns.
struct Injection {
  TracedCall call;
  std::string error;
};

/// The calls of strace's log (written with -y, one process, no -f), in order.
/// `runFiles` are the base names of the run's files ("in.ans"); a
/// descriptor on one of them is named by `fileRoles` at the same place.
std::vector<TracedCall> parseStraceLog(std::string_view log,
                                       const std::vector<std::string>& runFiles,
                                       const std::vector<std::string>& fileRoles);

/// The calls made after start-up (from the first one on a standard
/// descriptor or a file of the run) that act on something of the run.
std::vector<TracedCall> callsOfTheRun(const std::vector<TracedCall>& calls);

/// The errors `call` can really give, for the calls the sweep fails; none
/// for a call that cannot fail in a way worth injecting (a signal mask).
std::vector<std::string> realErrors(const TracedCall& call);

/// For each call site (name and target): its first, middle and last call,
/// or every call when `everyCall` and for the terminal's ioctl calls; each
/// with each of its real errors.
std::vector<Injection> chooseInjections(const std::vector<TracedCall>& runCalls, bool everyCall);

/// strace's words that trace a run into `logPath` (the -y log above).
std::vector<std::string> straceTracing(const std::string& logPath);

/// strace's words that run the command after them with `injection` made.
std::vector<std::string> straceInjecting(const Injection& injection);

}  // namespace quorle::testing
