/*
 * Fills the caller's buffer with one block of the file at a time and records which offsets it
 * holds.
 */
#include "convert/input_window.h"

#include <algorithm>
#include <span>

namespace quorle {

InputWindow::InputWindow(InputFile& file, std::span<char> buffer) : file_(file), buffer_(buffer) {}

bool InputWindow::load(std::int64_t position, std::int64_t limit) {
  // Reset before the early returns, so that after a failed load holds() is false for every
  // position.
  start_ = position;
  length_ = 0;
  if (position >= limit) return false;
  const auto wanted = static_cast<std::size_t>(
      std::min<std::int64_t>(limit - position, static_cast<std::int64_t>(buffer_.size())));
  const std::int64_t delivered = file_.readAt(position, buffer_.first(wanted));
  if (delivered <= 0) return false;
  length_ = std::min(static_cast<std::size_t>(delivered), wanted);
  return true;
}

}  // namespace quorle
