#pragma once

#include <sys/ioctl.h>
#include <termios.h>

#include "io/file_descriptor.h"

namespace quorle::testing {

/// A pseudo-terminal, the one way the tests open one: its master side
/// (where a test reads what is written and types, as a terminal program
/// does) and its slave side (the terminal a tested process has). Both are
/// closed when it goes, unless handed over first.
struct PseudoTerminal {
  /// Opens one; with `size`, the slave side reports that window size.
  /// opened() tells whether it worked.
  explicit PseudoTerminal(const winsize* size = nullptr);
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool opened() const { return master >= 0 && slave >= 0; }
  /// The slave side's settings.
  termios settings() const;
  void change(const termios& settings) const;
  /// Hands a side over to an owner of its own.
  FileDescriptor takeMaster();
  FileDescriptor takeSlave();

  int master = -1;
  int slave = -1;
};

}  // namespace quorle::testing
