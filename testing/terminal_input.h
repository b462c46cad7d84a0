#pragma once

#include <string>
#include <string_view>

/// What terminals send on standard input, written down once for every test:
/// the reply to the start-up position query and its edge cases, the reports
/// that may arrive at the question, and the tail of the question that a
/// test waits for before it types.
namespace quorle::testing::input {

/// The start-up position query, as the console sends it.
inline const std::string kPositionQuery = "\x1b[6n";
/// A reply to it: row 5, column 1.
inline const std::string kPositionReply = "\x1b[5;1R";
/// A reply of row 7, column 12.
inline const std::string kReplyRow7Column12 = "\x1b[7;12R";

/// A reply whose parameters are as long as a reply's may be (16 bytes):
/// row 7, column 12, the row padded with twelve zeros.
inline const std::string kReplyAtTheParameterLimit = "\x1b[" + std::string(12, '0') + "7;12R";
/// The same with one zero more: too long to be a reply.
inline const std::string kReplyOnePastTheLimit = "\x1b[" + std::string(13, '0') + "7;12R";
/// A reply naming row 0, column 0: no position on the screen.
inline const std::string kReplyOfRowZero = "\x1b[0;0R";
/// Three numbers before R: no reply at all.
inline const std::string kThreeNumbersAndR = "\x1b[1;2;3R";

/// The primary device-attributes reply of an xterm (VT420 class).
inline const std::string kDeviceAttributes = "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
/// An X10 mouse report: ESC [ M and three bytes, here a wheel step up at
/// column 1, row 1.
inline const std::string kX10MouseWheel = "\x1b[M`!!";

/// The end of the overwrite question's line, where the answer is typed.
inline const std::string kQuestionPrompt = "(y/n): ";

}  // namespace quorle::testing::input
