#include "testing/system_call_trace.h"

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <utility>

namespace quorle::testing {
namespace {

/// The descriptor and its path at the start of the arguments ("3</a/b>").
const std::regex kDescriptorArgument(R"(^\((-?\d+)<([^>]*)>)");
/// The second argument: an ioctl's or fcntl's request; strace names some
/// requests by every name their number has ("SNDCTL_TMR_START or TCSETS"),
/// the last being the terminal's.
const std::regex kRequestArgument(R"(^\([^,]*,\s*(?:[A-Z_0-9]+ or )*([A-Z_0-9]+))");

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

/// What a descriptor argument names: a file of the run by its role, a
/// standard descriptor, or nothing of the run.
std::string descriptorTarget(int descriptor, const std::string& path,
                             const std::vector<std::string>& runFiles,
                             const std::vector<std::string>& fileRoles) {
  for (std::size_t i = 0; i < runFiles.size(); ++i) {
    if (endsWith(path, "/" + runFiles[i])) return fileRoles[i];
  }
  if (descriptor >= 0 && descriptor <= 2) return "fd " + std::to_string(descriptor);
  return {};
}

std::string callTarget(const std::string& name, const std::string& arguments,
                       const std::vector<std::string>& runFiles,
                       const std::vector<std::string>& fileRoles) {
  // brk is left out: the kernel's brk never fails with an error (it returns
  // the old break), and the C library, handed an error as the new break,
  // breaks its own heap. When the heap cannot grow, malloc asks mmap.
  if (name == "mremap" ||
      (name == "mmap" && arguments.find("MAP_ANONYMOUS") != std::string::npos)) {
    return "memory";
  }
  std::string target;
  std::smatch match;
  if (std::regex_search(arguments, match, kDescriptorArgument)) {
    target = descriptorTarget(std::stoi(match[1]), match[2], runFiles, fileRoles);
  }
  if (target.empty()) {
    for (const std::string& file : runFiles) {
      if (arguments.find("\"" + file + "\"") != std::string::npos) target = "path " + file;
    }
  }
  if (!target.empty() && (name == "ioctl" || name == "fcntl") &&
      std::regex_search(arguments, match, kRequestArgument)) {
    target += " " + match[1].str();
  }
  return target;
}

}  // namespace

std::vector<TracedCall> parseStraceLog(std::string_view log,
                                       const std::vector<std::string>& runFiles,
                                       const std::vector<std::string>& fileRoles) {
  std::vector<TracedCall> calls;
  std::map<std::string, int> seen;
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find('\n', start);
    if (end == std::string_view::npos) end = log.size();
    const std::string line(log.substr(start, end - start));
    start = end + 1;
    const std::size_t open = line.find('(');
    // Signals ("--- SIG") and the end ("+++ exited") are not calls.
    if (open == std::string::npos || line.rfind("---", 0) == 0 || line.rfind("+++", 0) == 0)
      continue;
    const std::string name = line.substr(0, open);
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) {
          return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        })) {
      continue;
    }
    calls.push_back(
        {name, ++seen[name], callTarget(name, line.substr(open), runFiles, fileRoles), line});
  }
  return calls;
}

std::vector<TracedCall> callsOfTheRun(const std::vector<TracedCall>& calls) {
  std::vector<TracedCall> run;
  bool started = false;
  for (const TracedCall& call : calls) {
    // The program's own start names the run's files, but is not a call of the run.
    if (call.target.empty() || call.name == "execve") continue;
    if (!started && call.target == "memory") continue;  // the loader's and the C library's
    started = true;
    run.push_back(call);
  }
  return run;
}

std::vector<std::string> realErrors(const TracedCall& call) {
  const std::string& name = call.name;
  const bool onFile = call.target == "input" || call.target == "output";
  if (name == "read" || name == "pread64" || name == "readv" || name == "preadv") {
    if (onFile) return {"EIO", "EINTR"};
    return {"EIO", "EINTR", "EAGAIN", "EBADF"};
  }
  if (name == "write" || name == "pwrite64" || name == "writev" || name == "pwritev") {
    if (onFile) return {"EIO", "ENOSPC", "EDQUOT", "EFBIG", "EINTR"};
    return {"EIO", "EAGAIN", "EINTR", "ENOSPC"};
  }
  // The system's copy: the refusals, and the failures of either file.
  if (name == "copy_file_range")
    return {"EXDEV", "EINVAL", "EOPNOTSUPP", "EIO", "ENOSPC", "EDQUOT", "EFBIG", "EINTR"};
  if (name == "openat" || name == "open" || name == "creat")
    return {"EIO", "ENOSPC", "EDQUOT", "EINTR", "ENOMEM"};
  if (name == "close") return {"EIO", "EINTR", "ENOSPC", "EDQUOT"};
  if (name == "fsync" || name == "fdatasync") return {"EIO", "ENOSPC", "EDQUOT"};
  if (name == "newfstatat" || name == "fstat" || name == "stat" || name == "lstat" ||
      name == "statx" || name == "access" || name == "faccessat" || name == "faccessat2" ||
      name == "readlink" || name == "readlinkat")
    return {"EIO", "ENOMEM"};
  if (name == "lseek") return {"EIO"};
  if (name == "ftruncate") return {"EIO", "EINTR"};
  if (name == "ioctl") return {"EIO", "EINTR"};
  if (name == "fcntl") return {"EBADF"};
  if (name == "mmap" || name == "mremap") return {"ENOMEM"};
  if (name == "poll" || name == "ppoll" || name == "pselect6" || name == "select")
    return {"EINTR", "ENOMEM"};
  return {};
}

std::vector<Injection> chooseInjections(const std::vector<TracedCall>& runCalls, bool everyCall) {
  // The call sites in the order the run first reaches them.
  std::vector<std::pair<std::string, std::vector<const TracedCall*>>> sites;
  for (const TracedCall& call : runCalls) {
    const std::string site = call.name + " " + call.target;
    auto found = std::find_if(sites.begin(), sites.end(),
                              [&](const auto& entry) { return entry.first == site; });
    if (found == sites.end()) {
      sites.push_back({site, {}});
      found = sites.end() - 1;
    }
    found->second.push_back(&call);
  }
  std::vector<Injection> injections;
  for (const auto& [site, calls] : sites) {
    std::set<std::size_t> chosen;
    // A run makes few calls on its terminal, each a step of its own (is it
    // one, its size, raw mode, the read-back, the restore): every one is
    // failed, not only the first, middle and last.
    if (everyCall || calls.front()->name == "ioctl") {
      for (std::size_t i = 0; i < calls.size(); ++i) chosen.insert(i);
    } else {
      chosen = {0, calls.size() / 2, calls.size() - 1};
    }
    for (const std::size_t i : chosen) {
      for (const std::string& error : realErrors(*calls[i]))
        injections.push_back({*calls[i], error});
    }
  }
  return injections;
}

std::vector<std::string> straceTracing(const std::string& logPath) {
  return {"strace", "-qq", "-y", "-s", "256", "-o", logPath, "--"};
}

std::vector<std::string> straceInjecting(const Injection& injection) {
  const std::string& name = injection.call.name;
  return {"strace",
          "-qq",
          "-o",
          "/dev/null",
          "-f",
          "--seccomp-bpf",
          "-e",
          "trace=" + name,
          "-e",
          "inject=" + name + ":error=" + injection.error +
              ":when=" + std::to_string(injection.call.ordinal),
          "--"};
}

}  // namespace quorle::testing
