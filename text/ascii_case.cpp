/*
 * Upper-cases a copy byte by byte, so embedded zeros survive.
 */
#include "text/ascii_case.h"

namespace quorle {

std::string upperCasedAscii(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = toUpperAscii(c);
  return result;
}

}  // namespace quorle
