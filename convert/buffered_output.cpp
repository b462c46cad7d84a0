#include "convert/buffered_output.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace quorle {

BufferedOutput::BufferedOutput(OutputFile& file, std::span<char> buffer)
    : file_(file), buffer_(buffer.data()), capacity_(buffer.size()) {}

void BufferedOutput::append(const char* bytes, std::size_t count) {
  if (count >= capacity_) {
    // A run as large as the buffer goes straight to the file, behind what
    // is gathered, without a copy into the buffer.
    flush();
    writeThrough(bytes, count);
    return;
  }
  if (count > capacity_ - used_) flush();
  std::memcpy(buffer_ + used_, bytes, count);
  used_ += count;
}

bool BufferedOutput::flush() {
  if (used_ > 0) writeThrough(buffer_, used_);
  used_ = 0;
  return !failed_;
}

std::int64_t BufferedOutput::appendCopyOf(InputFile& input, std::int64_t offset,
                                          std::int64_t count) {
  if (!flush()) return 0;
  const std::int64_t copied = file_.appendCopyOf(input, offset, count);
  handedOver_ += copied;
  return copied;
}

void BufferedOutput::writeThrough(const char* bytes, std::size_t count) {
  if (failed_ || count == 0) return;
  failed_ = !file_.write(std::span<const char>(bytes, count));
  handedOver_ += static_cast<std::int64_t>(count);
}

}  // namespace quorle
