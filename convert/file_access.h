#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

/// What the probes and the conversion pass need of the files, so that they
/// can be driven by in-memory files in tests and by POSIX files in the tool.
namespace quorle {

/// The outcome of a probe or of the conversion pass.
enum class IoOutcome {
  ok,
  readError,   ///< the input failed or ended before the expected position
  writeError,  ///< the output refused a write or took only part of it
};

/// A readable file of known size. Offsets and sizes are 64-bit.
class InputFile {
 public:
  virtual ~InputFile() = default;
  /// The size of the file as the run judges it, or nothing when it cannot
  /// be found. A file that shrinks afterwards shows as reads that end early.
  virtual std::optional<std::int64_t> size() = 0;
  /// Reads up to buffer.size() bytes starting at `offset`; returns how many
  /// came, 0 at the end of the file, -1 on a failure.
  virtual std::int64_t readAt(std::int64_t offset, std::span<char> buffer) = 0;
  /// The descriptor the system knows the file by, for a copy the system
  /// makes from it (OutputFile::appendCopyOf); -1 for a file the system has
  /// not opened.
  virtual int systemDescriptor() const { return -1; }
};

/// A writable file that receives the output sequentially.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  /// Writes all of `bytes`; false when the file refused them or took only part.
  virtual bool write(std::span<const char> bytes) = 0;
  /// Appends up to `count` bytes of `input` from `offset` on, copied by the
  /// system without passing through this process (on a file system that
  /// shares blocks, the output may share the input's), where the file judges
  /// that copy worth making. Returns how many bytes were appended: fewer
  /// than `count`, 0 included, when the system cannot make the copy (another
  /// file system, a kind of file it cannot copy, a failure of either file,
  /// an input that ended early) or the file declines it because the caller's
  /// own reads and writes would do as well. The caller then copies the rest
  /// itself, which meets any failure that lasts and reports it. Files that
  /// have no such copy append nothing.
  virtual std::int64_t appendCopyOf(InputFile& /*input*/, std::int64_t /*offset*/,
                                    std::int64_t /*count*/) {
    return 0;
  }
};

}  // namespace quorle
