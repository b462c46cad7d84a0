/*
 * Opens a master and slave pair and owns both descriptors until they are taken; -1 marks a side
 * that failed to open or was handed over.
 */
#include "testing/pseudo_terminal.h"

#include <pty.h>
#include <unistd.h>

#include <utility>

namespace quorle::testing {

PseudoTerminal::PseudoTerminal(const winsize* size) {
  if (openpty(&master, &slave, nullptr, nullptr, size) != 0) {
    master = -1;
    slave = -1;
  }
}

PseudoTerminal::~PseudoTerminal() {
  if (master >= 0) close(master);
  if (slave >= 0) close(slave);
}

termios PseudoTerminal::settings() const {
  termios current{};
  tcgetattr(slave, &current);
  return current;
}

void PseudoTerminal::change(const termios& settings) const { tcsetattr(slave, TCSANOW, &settings); }

// Leaving -1 behind keeps the destructor from closing a descriptor its new owner now holds.
FileDescriptor PseudoTerminal::takeMaster() { return FileDescriptor(std::exchange(master, -1)); }

FileDescriptor PseudoTerminal::takeSlave() { return FileDescriptor(std::exchange(slave, -1)); }

}  // namespace quorle::testing
