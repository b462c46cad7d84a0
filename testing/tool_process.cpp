/*
 * Starts a command with its three standard descriptors joined as the request asks, feeds and
 * collects the piped ones, and reports how the command ended. runCommand makes the pipes and
 * forks; the child connects its descriptors and executes the command, while the parent closes the
 * child's pipe ends, trades bytes in one poll loop and then waits. A single deadline, taken before
 * the fork, covers both the trading and the waiting. toolCommand and toolInShell build the words
 * that start the tool, with any emulator in front.
 */
#include "testing/tool_process.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string_view>

#include "testing/child_process.h"

namespace quorle::testing {
namespace {

using detail::Clock;
using Kind = StandardStream::Kind;

struct ChildPipes {
  detail::Pipe input, output, error;
};

/// The runner's end of a stream: a pipe for Kind::pipe, nothing otherwise.
detail::Pipe pipeFor(const StandardStream& stream) {
  return stream.kind == Kind::pipe ? detail::makePipe() : detail::Pipe{};
}

// In the child: one standard descriptor as the request asks. `childEnd` is
// the child's end of the stream's pipe.
void connect(int standardDescriptor, const StandardStream& stream, const FileDescriptor& childEnd) {
  switch (stream.kind) {
    case Kind::pipe:
      dup2(childEnd.get(), standardDescriptor);
      break;
    case Kind::null:
      detail::redirectToNull(standardDescriptor);
      break;
    case Kind::closed:
      close(standardDescriptor);
      break;
    case Kind::given:
      dup2(stream.descriptor, standardDescriptor);
      break;
  }
}

void arrangeStandardDescriptors(const ProcessRequest& request, const ChildPipes& pipes) {
  connect(STDIN_FILENO, request.input, pipes.input.readEnd);
  connect(STDOUT_FILENO, request.output, pipes.output.writeEnd);
  connect(STDERR_FILENO, request.error, pipes.error.writeEnd);
}

// Feeds standard input and collects standard output and error until both
// reach their end or the deadline passes. With a question, standard input
// stays open until the prompt shows, and the answer follows it.
void exchange(const ProcessRequest& request, ChildPipes& pipes, ProcessResult& result,
              Clock::time_point deadline) {
  std::string input = request.input.bytes;
  std::string_view unsent = input;
  bool awaitingPrompt = request.question.has_value();
  // Blocking ends could deadlock: the runner stuck writing a large input while the child is stuck
  // writing output that nobody reads.
  for (const FileDescriptor* end :
       {&pipes.input.writeEnd, &pipes.output.readEnd, &pipes.error.readEnd}) {
    if (end->valid()) detail::setNonBlocking(*end);
  }
  const auto closeInputWhenSent = [&] {
    if (unsent.empty() && !awaitingPrompt) pipes.input.writeEnd.close();
  };
  closeInputWhenSent();
  while (pipes.output.readEnd.valid() || pipes.error.readEnd.valid() ||
         pipes.input.writeEnd.valid()) {
    // poll skips a descriptor of -1. With nothing to send, a writable input pipe would otherwise
    // wake the loop at once, over and over, while the prompt is awaited.
    pollfd watched[3] = {{pipes.output.readEnd.get(), POLLIN, 0},
                         {pipes.error.readEnd.get(), POLLIN, 0},
                         {unsent.empty() ? -1 : pipes.input.writeEnd.get(), POLLOUT, 0}};
    if (poll(watched, 3, detail::millisecondsUntil(deadline)) == 0) return;
    // Any event leads to a read, not just POLLIN: a hang-up may be all that is reported at the end
    // of the output.
    if (watched[0].revents && !detail::readAvailable(pipes.output.readEnd, result.standardOutput)) {
      pipes.output.readEnd.close();
    }
    if (watched[1].revents && !detail::readAvailable(pipes.error.readEnd, result.standardError)) {
      pipes.error.readEnd.close();
    }
    if (awaitingPrompt) {
      const Question& question = *request.question;
      const bool shown = result.standardOutput.find(question.prompt) != std::string::npos;
      // Once standard output has ended the prompt can no longer come, so the wait is given up
      // without an answer and the input may close.
      if (shown || !pipes.output.readEnd.valid()) awaitingPrompt = false;
      if (shown) {
        if (question.atPrompt) question.atPrompt();
        const std::size_t remaining = unsent.size();
        input += question.answer;
        // Appending may move the string's storage, so the view is rebuilt from sizes: with "ab" of
        // which "a" is sent and the answer "y", input is "aby" and the view starts at 3 - 1 - 1 =
        // 1, "by".
        unsent = std::string_view(input).substr(input.size() - remaining - question.answer.size());
      }
      closeInputWhenSent();
    }
    if (watched[2].revents) {
      const ssize_t written = write(pipes.input.writeEnd.get(), unsent.data(), unsent.size());
      if (written > 0) unsent.remove_prefix(static_cast<std::size_t>(written));
      // A reader that has gone (EPIPE) ends the feeding, not the run: the rest is dropped and
      // output is still collected.
      if (written < 0 && errno != EAGAIN && errno != EINTR) unsent = {};
      closeInputWhenSent();
    }
  }
}

}  // namespace

std::string toolPath() {
  // QUORLE_TEST_TOOL names another build of the tool to judge instead, for
  // example the fully static release binary: the same tests, that binary.
  const char* other = std::getenv("QUORLE_TEST_TOOL");
  return other != nullptr && *other != '\0' ? std::string(other) : std::string(QUORLE_BINARY);
}

std::vector<std::string> emulatorCommand() {
  // The emulator and its options, separated by spaces.
  std::vector<std::string> words;
  std::string_view list = QUORLE_EMULATOR;
  while (!list.empty()) {
    // Without a further space the word runs to the end of the list. Empty words are skipped, so "a
    // b" with two spaces gives "a" and "b".
    const std::size_t end = std::min(list.find(' '), list.size());
    if (end > 0) words.emplace_back(list.substr(0, end));
    list.remove_prefix(std::min(end + 1, list.size()));
  }
  return words;
}

std::vector<std::string> toolCommand() {
  std::vector<std::string> command = emulatorCommand();
  command.push_back(toolPath());
  return command;
}

// The last word of each shell command becomes $0, so that "$@" starts with the first word of the
// tool's command.
std::vector<std::string> toolInShell(const std::string& script, bool jobControl) {
  std::vector<std::string> command =
      jobControl
          ? std::vector<std::string>{"bash", "--norc", "--noprofile", "-i", "-c", script, "bash"}
          : std::vector<std::string>{"sh", "-c", script, "sh"};
  for (const std::string& word : toolCommand()) command.push_back(word);
  return command;
}

ProcessResult runTool(const ProcessRequest& request) { return runCommand(toolCommand(), request); }

ProcessResult runCommand(const std::vector<std::string>& command, const ProcessRequest& request) {
  // Comes before the pipes are made: a pipe end numbered 0 to 2 would be overwritten by the
  // child's dup2 calls.
  detail::keepStandardDescriptorsTaken();
  // A tool that ends without reading its input must not kill the test.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> words = request.prefix;
  words.insert(words.end(), command.begin(), command.end());
  words.insert(words.end(), request.arguments.begin(), request.arguments.end());

  ChildPipes pipes{pipeFor(request.input), pipeFor(request.output), pipeFor(request.error)};

  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(request.timeoutSeconds);
  const pid_t child = fork();
  if (child == 0) {
    arrangeStandardDescriptors(request, pipes);
    detail::executeInChild(words, request.workingDirectory);
  }
  // While the parent held a write end of the output pipes, their read ends would never reach the
  // end, and exchange would last until the deadline.
  pipes.input.readEnd.close();
  pipes.output.writeEnd.close();
  pipes.error.writeEnd.close();

  ProcessResult result;
  // If fork fails, the result keeps its defaults: exitStatus -1 with termSignal 0.
  if (child > 0) {
    exchange(request, pipes, result, deadline);
    const detail::ChildExit exit = detail::waitForChild(child, deadline);
    result.exitStatus = exit.exitStatus;
    result.termSignal = exit.termSignal;
  }
  return result;
}

}  // namespace quorle::testing
