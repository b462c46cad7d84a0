// Runs that overlap on one terminal, as `xargs -P` starts them: each saves
// the settings it finds and makes the terminal raw, so a run that starts
// while another has made it raw finds it raw. Whatever the order they end
// in, the terminal must be left as it was before the first one started.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "io/file_descriptor.h"
#include "io/write_all.h"
#include "testing/console_texts.h"
#include "testing/pseudo_terminal.h"
#include "testing/terminal_settings.h"
#include "testing/tool_process.h"

namespace quorle::testing {
namespace {

/// A pseudo-terminal that the runs share as their standard output; the test
/// reads what they write from its master side.
struct SharedTerminal {
  SharedTerminal() {
    PseudoTerminal opened;
    EXPECT_TRUE(opened.opened());
    master = opened.takeMaster();
    slave = opened.takeSlave();
  }
  termios settings() const {
    termios current{};
    tcgetattr(slave.get(), &current);
    return current;
  }
  /// Appends what the runs wrote meanwhile, waiting up to `milliseconds`.
  void read(int milliseconds) {
    pollfd ready{master.get(), POLLIN, 0};
    if (poll(&ready, 1, milliseconds) <= 0) return;
    char bytes[4096];
    const ssize_t count = ::read(master.get(), bytes, sizeof bytes);
    if (count > 0) output.append(bytes, static_cast<std::size_t>(count));
  }
  FileDescriptor master, slave;
  std::string output;
};

/// One run of the tool: its output on the shared terminal, its standard
/// input a pipe of its own that answers its question when the test says
/// so. Started in a thread of its own, through the process runner.
class OverlappingRun {
 public:
  OverlappingRun(const SharedTerminal& terminal, const std::string& directory,
                 const std::string& output, char answer)
      : answer_(answer) {
    int ends[2] = {-1, -1};
    EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
    input_ = FileDescriptor(ends[0]);
    answerEnd_ = FileDescriptor(ends[1]);
    request_ = {.arguments = {"in.ans", output, "-lf"},
                .input = StandardStream::given(input_),
                .output = StandardStream::given(terminal.slave),
                .workingDirectory = directory,
                .timeoutSeconds = 60};  // a hang guard only
    thread_ = std::thread([this] {
      result_ = runTool(request_);
      ended_ = true;
    });
  }
  ~OverlappingRun() {
    answerEnd_.close();
    if (thread_.joinable()) thread_.join();
  }
  OverlappingRun(const OverlappingRun&) = delete;
  OverlappingRun& operator=(const OverlappingRun&) = delete;

  void answer() {
    writeAll(answerEnd_.get(), std::string(1, answer_));
    answerEnd_.close();
  }
  bool ended() const { return ended_; }
  void join() { thread_.join(); }
  const ProcessResult& result() const { return result_; }

 private:
  char answer_;
  FileDescriptor input_, answerEnd_;
  ProcessRequest request_;
  ProcessResult result_;
  std::atomic<bool> ended_ = false;
  std::thread thread_;
};

std::size_t countOf(const std::string& text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

/// Starts one run per entry of `answers`, each once the one before it waits
/// at the overwrite question (by then it has made the terminal raw), and
/// ends them in `endOrder` by answering each question and waiting for that
/// run to end. Expects the terminal's settings afterwards to be those from
/// before. Called in the session that `terminal` is the controlling
/// terminal of.
void runOverlappingInSession(SharedTerminal& terminal, const std::vector<char>& answers,
                             const std::vector<std::size_t>& endOrder) {
  TempDir dir;
  dir.write("in.ans", "art\r\nmore art\r\n");
  const termios before = terminal.settings();
  const auto waitFor = [&terminal](const std::function<bool()>& holds) {
    for (int round = 0; round < 6000 && !holds(); ++round) terminal.read(10);  // a hang guard
    return holds();
  };
  std::vector<std::unique_ptr<OverlappingRun>> runs;
  for (const char answer : answers) {
    const std::string output = "out" + std::to_string(runs.size()) + ".ans";
    dir.write(output, "old");
    runs.push_back(std::make_unique<OverlappingRun>(terminal, dir.path(), output, answer));
    const std::size_t asked = runs.size();
    ASSERT_TRUE(waitFor([&] {
      return countOf(terminal.output, texts::kOverwriteQuestion) == asked;
    })) << "run "
        << asked << " never asked";
    EXPECT_TRUE(isRaw(terminal.settings()));
  }
  for (const std::size_t index : endOrder) {
    OverlappingRun& run = *runs[index];
    run.answer();
    ASSERT_TRUE(waitFor([&run] { return run.ended(); })) << "run " << index << " never ended";
    run.join();
    EXPECT_EQ(run.result().exitStatus, 0) << "run " << index << ": " << run.result().standardError;
  }
  EXPECT_TRUE(sameSettings(terminal.settings(), before)) << "the terminal is left changed";
  EXPECT_FALSE(isRaw(terminal.settings()));
}

/// The runs share the terminal as the runs of `xargs -o -P` do: as their
/// controlling terminal, in its foreground process group. A child of the
/// test takes the terminal for a session of its own and starts them there;
/// it ends with status 1 when an expectation failed (the failure is
/// printed as it happens).
void runOverlapping(const std::vector<char>& answers, const std::vector<std::size_t>& endOrder) {
  SharedTerminal terminal;
  const pid_t session = fork();
  if (session == 0) {
    alarm(600);  // a hang guard only
    setsid();
    ioctl(terminal.slave.get(), TIOCSCTTY, 0);
    runOverlappingInSession(terminal, answers, endOrder);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  while (waitpid(session, &status, 0) < 0 && errno == EINTR) {
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST(OverlappingRunsTest, TerminalEndsAsBeforeTheFirstRunWhateverTheOrder) {
  // `n` refuses, `y` converts: both ends put the terminal back.
  const struct {
    std::vector<char> answers;
    std::vector<std::size_t> endOrder;
  } cases[] = {
      {{'n', 'y'}, {0, 1}},
      {{'y', 'n'}, {1, 0}},
      {{'y', 'n', 'y', 'n'}, {0, 1, 2, 3}},
      {{'n', 'y', 'n', 'y'}, {3, 2, 1, 0}},
      {{'y', 'y', 'n', 'n'}, {1, 3, 0, 2}},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE("runs " + std::to_string(entry.answers.size()) + ", first to end " +
                 std::to_string(entry.endOrder.front()));
    runOverlapping(entry.answers, entry.endOrder);
  }
}

// Two and four runs, ended in every order: each run after the first finds
// the terminal raw (the first run's), and must neither change it nor put
// it back.
TEST(OverlappingRunsTest, TerminalEndsAsBeforeInEveryOrderOfEnd) {
  for (const std::size_t runs : {2u, 4u}) {
    std::vector<char> answers;
    std::vector<std::size_t> endOrder;
    for (std::size_t run = 0; run < runs; ++run) {
      answers.push_back(run % 2 == 0 ? 'y' : 'n');
      endOrder.push_back(run);
    }
    do {
      std::string shown;
      for (const std::size_t run : endOrder) shown += std::to_string(run);
      SCOPED_TRACE("ended in the order " + shown);
      runOverlapping(answers, endOrder);
    } while (std::next_permutation(endOrder.begin(), endOrder.end()));
  }
}

}  // namespace
}  // namespace quorle::testing
