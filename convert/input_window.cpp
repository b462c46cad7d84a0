#include "convert/input_window.h"

#include <algorithm>
#include <span>

namespace quorle {

InputWindow::InputWindow(InputFile& file, std::size_t capacity)
    : file_(file),
      capacity_(std::max<std::size_t>(capacity, 1)),
      buffer_(std::make_unique_for_overwrite<char[]>(capacity_)) {}

bool InputWindow::load(std::int64_t position, std::int64_t limit) {
  start_ = position;
  length_ = 0;
  if (position >= limit) return false;
  const auto wanted = static_cast<std::size_t>(
      std::min<std::int64_t>(limit - position, static_cast<std::int64_t>(capacity_)));
  const std::int64_t delivered = file_.readAt(position, std::span<char>(buffer_.get(), wanted));
  if (delivered <= 0) return false;
  length_ = std::min(static_cast<std::size_t>(delivered), wanted);
  return true;
}

}  // namespace quorle
