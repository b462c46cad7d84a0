#include "testing/tool_process.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "testing/child_process.h"

namespace quorle::testing {
namespace {

using detail::Clock;

struct ChildPipes {
  detail::Pipe input, output, error;
};

// In the child: the standard descriptors as the request asks.
void arrangeStandardDescriptors(const ProcessRequest& request, const ChildPipes& pipes) {
  if (request.closeStandardInput) {
    close(STDIN_FILENO);
  } else if (pipes.input.readEnd >= 0) {
    dup2(pipes.input.readEnd, STDIN_FILENO);
  } else {
    detail::redirectToNull(STDIN_FILENO);
  }
  if (request.closeStandardOutput) {
    close(STDOUT_FILENO);
  } else if (request.discardStandardOutput) {
    detail::redirectToNull(STDOUT_FILENO);
  } else {
    dup2(pipes.output.writeEnd, STDOUT_FILENO);
  }
  if (request.closeStandardError) {
    close(STDERR_FILENO);
  } else {
    dup2(pipes.error.writeEnd, STDERR_FILENO);
  }
}

// One read of at most 4 KiB, then a pause: a reader slower than the tool.
// False once the descriptor reached its end or failed.
bool readSlowly(int descriptor, std::string& sink) {
  char buffer[4096];
  const ssize_t count = read(descriptor, buffer, sizeof buffer);
  if (count > 0) sink.append(buffer, static_cast<std::size_t>(count));
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return count > 0 || (count < 0 && (errno == EAGAIN || errno == EINTR));
}

bool readOutput(const ProcessRequest& request, int descriptor, std::string& sink) {
  return request.slowNonBlockingStandardOutput ? readSlowly(descriptor, sink)
                                               : detail::readAvailable(descriptor, sink);
}

// Feeds standard input and collects standard output and error until both
// reach their end or the deadline passes. With a prompt, standard input
// stays open until the prompt shows, and the answer follows it.
void exchange(const ProcessRequest& request, ChildPipes& pipes, ProcessResult& result,
              Clock::time_point deadline) {
  std::string input = request.standardInput.value_or("");
  std::string_view unsent = input;
  bool awaitingPrompt = request.prompt.has_value();
  if (request.slowNonBlockingStandardOutput) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  for (const int descriptor : {pipes.input.writeEnd, pipes.output.readEnd, pipes.error.readEnd}) {
    if (descriptor >= 0) detail::setNonBlocking(descriptor);
  }
  const auto closeInputWhenSent = [&] {
    if (unsent.empty() && !awaitingPrompt) detail::closeDescriptor(pipes.input.writeEnd);
  };
  closeInputWhenSent();
  while (pipes.output.readEnd >= 0 || pipes.error.readEnd >= 0 || pipes.input.writeEnd >= 0) {
    pollfd watched[3] = {{pipes.output.readEnd, POLLIN, 0},
                         {pipes.error.readEnd, POLLIN, 0},
                         {unsent.empty() ? -1 : pipes.input.writeEnd, POLLOUT, 0}};
    if (poll(watched, 3, detail::millisecondsUntil(deadline)) == 0) return;
    if (watched[0].revents && !readOutput(request, pipes.output.readEnd, result.standardOutput)) {
      detail::closeDescriptor(pipes.output.readEnd);
    }
    if (watched[1].revents && !detail::readAvailable(pipes.error.readEnd, result.standardError)) {
      detail::closeDescriptor(pipes.error.readEnd);
    }
    if (awaitingPrompt) {
      const bool shown = result.standardOutput.find(*request.prompt) != std::string::npos;
      if (shown || pipes.output.readEnd < 0) awaitingPrompt = false;
      if (shown) {
        if (request.atPrompt) request.atPrompt();
        const std::size_t remaining = unsent.size();
        input += request.answer;
        unsent = std::string_view(input).substr(input.size() - remaining - request.answer.size());
      }
      closeInputWhenSent();
    }
    if (watched[2].revents) {
      const ssize_t written = write(pipes.input.writeEnd, unsent.data(), unsent.size());
      if (written > 0) unsent.remove_prefix(static_cast<std::size_t>(written));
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

ProcessResult runTool(const ProcessRequest& request) { return runCommand(toolCommand(), request); }

ProcessResult runCommand(const std::vector<std::string>& command, const ProcessRequest& request) {
  detail::keepStandardDescriptorsTaken();
  // A tool that ends without reading its input must not kill the test.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> words = request.prefix;
  words.insert(words.end(), command.begin(), command.end());
  words.insert(words.end(), request.arguments.begin(), request.arguments.end());

  ChildPipes pipes;
  if ((request.standardInput || request.prompt) && !request.closeStandardInput) {
    pipes.input = detail::makePipe();
    if (request.nonBlockingStandardInput) detail::setNonBlocking(pipes.input.readEnd);
  }
  if (!request.closeStandardOutput && !request.discardStandardOutput) {
    pipes.output = detail::makePipe();
    if (request.slowNonBlockingStandardOutput) detail::setNonBlocking(pipes.output.writeEnd);
  }
  if (!request.closeStandardError) pipes.error = detail::makePipe();

  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(request.timeoutSeconds);
  const pid_t child = fork();
  if (child == 0) {
    arrangeStandardDescriptors(request, pipes);
    detail::executeInChild(words, request.workingDirectory);
  }
  detail::closeDescriptor(pipes.input.readEnd);
  detail::closeDescriptor(pipes.output.writeEnd);
  detail::closeDescriptor(pipes.error.writeEnd);

  ProcessResult result;
  if (child > 0) {
    exchange(request, pipes, result, deadline);
    const detail::ChildExit exit = detail::waitForChild(child, deadline);
    result.exitStatus = exit.exitStatus;
    result.termSignal = exit.termSignal;
  }
  detail::closeDescriptor(pipes.input.writeEnd);
  detail::closeDescriptor(pipes.output.readEnd);
  detail::closeDescriptor(pipes.error.readEnd);
  return result;
}

}  // namespace quorle::testing
