#include "console/key_reader.h"

#include "console/control_sequences.h"
#include "console/key_codes.h"
#include "console/position_reply.h"
#include "text/byte_names.h"

namespace quorle {
namespace {

char translated(char byte) { return byte == kDel ? kBackspace : byte; }

// No key sends a longer sequence; the rest of a longer one is left unread.
constexpr std::size_t kMaxSequenceBytes = 16;

constexpr int kWithoutLimit = -1;

// A line is read in pieces of this size until its line feed.
constexpr std::size_t kLinePieceSize = 256;

}  // namespace

KeyReader::KeyReader(Terminal& terminal) : terminal_(terminal) {}

char KeyReader::readKey() {
  if (pendingCode_) {
    const char code = *pendingCode_;
    pendingCode_.reset();
    return code;
  }
  return lineMode_ ? readLineKey() : readRawKey();
}

char KeyReader::readRawKey() {
  for (;;) {
    waitForKey();
    const std::optional<char> byte = readByte();
    if (!byte) return 0;
    if (restOfReply_ && continuesReply(*byte)) continue;
    if (*byte != kEsc) return translated(*byte);
    const std::optional<std::string> sequence = readEscapeSequence();
    if (!sequence) return kEsc;
    if (isPositionReport(*sequence)) continue;  // a late answer to the query
    pendingCode_ = static_cast<char>(specialKeyCode(*sequence));
    return 0;
  }
}

// True when `byte` belongs to the rest of the unfinished reply: a '['
// right after its Escape, then digits, ';' and the final 'R'. Any other
// byte (or one too many) ends the waiting for the rest and is a key.
bool KeyReader::continuesReply(char byte) {
  std::string& reply = *restOfReply_;
  const bool fits =
      reply.empty() ? byte == '[' : byte == 'R' || isReplyParameters(reply.substr(1) + byte);
  if (!fits || byte == 'R') {
    restOfReply_.reset();
    return fits;
  }
  reply += byte;
  return true;
}

// The first byte of the typed line is the key. The rest of the line is read
// too, so that it does not reach whatever reads the terminal after us.
char KeyReader::readLineKey() {
  waitForKey();
  char piece[kLinePieceSize];
  std::int64_t count = terminal_.readInput(piece, sizeof piece);
  if (count <= 0) return 0;
  const char first = piece[0];
  while (count == static_cast<std::int64_t>(sizeof piece) && piece[sizeof piece - 1] != kLF) {
    count = terminal_.readInput(piece, sizeof piece);
  }
  return translated(first);
}

// The bytes after an Escape; nullopt for a lone Escape.
std::optional<std::string> KeyReader::readEscapeSequence() {
  const std::optional<char> introducer = readFollowingByte();
  if (!introducer) return std::nullopt;
  std::string sequence(1, *introducer);
  if (*introducer == '[' || *introducer == 'O') readSequenceBody(*introducer, sequence);
  return sequence;
}

// ESC O is followed by one byte; ESC [ by parameters and a final byte, or on
// the Linux console by a second '[' and a letter.
void KeyReader::readSequenceBody(char introducer, std::string& sequence) {
  std::optional<char> byte = readFollowingByte();
  if (!byte) return;
  sequence += *byte;
  if (introducer == 'O') return;
  if (*byte == '[') {
    if (const std::optional<char> letter = readFollowingByte()) sequence += *letter;
    return;
  }
  while (isParameterOrIntermediate(*byte) && sequence.size() < kMaxSequenceBytes) {
    byte = readFollowingByte();
    if (!byte) return;
    sequence += *byte;
  }
}

// Waiting first keeps a read from failing at once on a standard input that
// was left non-blocking, which would answer for the user.
void KeyReader::waitForKey() { terminal_.waitForInput(kWithoutLimit); }

std::optional<char> KeyReader::readByte() {
  char byte = 0;
  if (terminal_.readInput(&byte, 1) != 1) return std::nullopt;
  return byte;
}

std::optional<char> KeyReader::readFollowingByte() {
  if (!terminal_.waitForInput(kSequenceByteWaitMilliseconds)) return std::nullopt;
  return readByte();
}

}  // namespace quorle
