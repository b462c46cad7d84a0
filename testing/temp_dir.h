#pragma once

#include <string>
#include <string_view>

namespace quorle::testing {

/// A fresh directory under the system's temporary directory, removed with
/// everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const;
  /// The path of `name` inside the directory.
  std::string file(const std::string& name) const;
  void write(const std::string& name, std::string_view bytes) const;
  /// The whole content of the file, empty when it cannot be read.
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::string path_;
};

}  // namespace quorle::testing
