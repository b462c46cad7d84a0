#include "text/control_bytes.h"

namespace quorle {

std::string withControlBytesShown(std::string_view text) {
  std::string shown(text);
  for (char& byte : shown) {
    if (isControlByte(byte)) byte = '?';
  }
  return shown;
}

}  // namespace quorle
