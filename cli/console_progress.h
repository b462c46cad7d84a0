#pragma once

#include <cstdint>

#include "console/console_services.h"
#include "convert/progress_sink.h"

namespace quorle {

/// Shows the conversion's progress as "Progress: ..." followed by a
/// four-column percent field that every update rewrites in place on a
/// terminal (and appends when the output is redirected). The updates of a
/// block gather in the console and reach the terminal together when the
/// pass calls show().
class ConsoleProgress final : public ProgressSink {
 public:
  explicit ConsoleProgress(ConsoleServices& console) : console_(console) {}

  void begin() override;
  void advance(int percent, std::uint64_t updates) override;
  void show() override;
  void finish() override;

 private:
  ConsoleServices& console_;
};

}  // namespace quorle
