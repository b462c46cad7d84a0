// Fuzz target: the grammar of terminal input and the key reader. Each input
// is a plan for what arrives on a raw terminal after the position query:
//   byte 0   bits 0-3: how many cut bytes follow;
//            bit 4: the stream is built from items (below), not taken as is;
//            bit 5 (built): the start-up wait runs out first (the reply is
//            late) instead of a reply coming at once; a built stream has no
//            other silence;
//            bit 6 (built): a key in a keyboard-protocol encoding follows
//            the items.
//   cuts     each: a piece of 1 + (b & 0x3f) bytes; b & 0x40: the line is
//            silent after the piece (in every run); b & 0x80: a read finds
//            nothing before the next piece (another reader took the byte).
//            The cuts repeat until the stream is used up.
//   rest     the stream; built: the byte the key types and the form it comes
//            in (bit 6), then items, each chosen by a byte: device
//            attributes, mouse reports, control strings, pastes, key
//            releases and repeats, position and other reports.
// Properties: the same position, keys and answer whichever way the stream
// is split across reads; a built stream without a key never answers, and a
// key in a keyboard-protocol encoding answers as the byte it stands for;
// the parser's state stays bounded.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/input_parser.h"
#include "console/input_reader.h"
#include "testing/chunked_input_terminal.h"
#include "testing/terminal_input.h"

namespace quorle::fuzz {
namespace {

using testing::ChunkedInputTerminal;
namespace input = testing::input;

void require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "quorle fuzz: property broken: %s\n", property);
  std::abort();
}

/// The fuzz data, taken a byte at a time; 0 once it is used up.
class ByteSource {
 public:
  explicit ByteSource(std::string_view data) : data_(data) {}
  bool empty() const { return data_.empty(); }
  std::uint8_t next() {
    if (data_.empty()) return 0;
    const auto byte = static_cast<std::uint8_t>(data_.front());
    data_.remove_prefix(1);
    return byte;
  }
  std::string_view rest() {
    const std::string_view rest = data_;
    data_ = {};
    return rest;
  }

 private:
  std::string_view data_;
};

constexpr std::uint8_t kCutCountBits = 0x0f;
constexpr std::uint8_t kBuiltStream = 0x10;
constexpr std::uint8_t kLateReply = 0x20;
constexpr std::uint8_t kProtocolKey = 0x40;
constexpr std::uint8_t kCutLengthBits = 0x3f;
constexpr std::uint8_t kSilenceAfter = 0x40;
constexpr std::uint8_t kReadFindsNothing = 0x80;

struct Plan {
  std::vector<std::uint8_t> cuts;
  /// Where the line is silent: a wait runs out after this many bytes.
  std::vector<std::size_t> silences;
  std::string stream;
  /// Built from items: none of them answers; the key that ends the
  /// stream, if any, types this byte.
  bool built = false;
  std::optional<char> keyByte;
};

// ---------------------------------------------------------------------------
// Building a stream of reports, pastes and key events

std::string number(std::uint8_t value) { return std::to_string(value); }

std::string controlString(ByteSource& source) {
  static constexpr std::string_view kIntroducers = "]P_^X";
  std::string text = "\x1b";
  text += kIntroducers[source.next() % kIntroducers.size()];
  for (int length = source.next() % 32; length > 0; --length) {
    text += static_cast<char>(0x20 + source.next() % 0x5f);  // printable
  }
  return text + ((source.next() & 1) != 0 ? "\x07" : "\x1b\\");
}

std::string paste(ByteSource& source) {
  static constexpr std::string_view kStart = "\x1b[200~";
  static constexpr std::string_view kEnd = "\x1b[201~";
  std::string content;
  for (int length = source.next() % 64; length > 0; --length) {
    content += static_cast<char>(source.next());
  }
  // Pasted text never holds the end marker: the terminal ends the paste there.
  for (std::size_t at = content.find(kEnd); at != std::string::npos; at = content.find(kEnd)) {
    content.erase(at, kEnd.size());
  }
  return std::string(kStart) + content + std::string(kEnd);
}

/// A key's repeat (2) or release (3) as the keyboard protocol reports it:
/// a CSI-u key, a cursor or function key in its own form, a numbered key.
std::string repeatOrRelease(ByteSource& source) {
  static constexpr std::string_view kLetters = "ABCDEFHPQS";
  static constexpr std::uint8_t kNumberedKeys[] = {2, 3, 5, 6, 15, 17, 18, 19, 20, 21, 23, 24};
  const std::string event = std::to_string(2 + source.next() % 2);
  const std::string modifiers = std::to_string(1 + source.next());
  switch (source.next() % 3) {
    case 0:
      return "\x1b[" + std::to_string(1 + source.next()) + ";" + modifiers + ":" + event + "u";
    case 1:
      return "\x1b[1;" + modifiers + ":" + event + kLetters[source.next() % kLetters.size()];
    default:
      return "\x1b[" + number(kNumberedKeys[source.next() % std::size(kNumberedKeys)]) + ";" +
             modifiers + ":" + event + "~";
  }
}

std::string otherReport(ByteSource& source) {
  static const std::string kReports[] = {"\x1b[I",
                                         "\x1b[O",
                                         "\x1b[0n",
                                         "\x1b[8;25;80t",
                                         "\x1b[?1;2$y",
                                         "\x1b[?1u",
                                         "\x1b[>41;390;0c",
                                         input::kReplyOfRowZero,
                                         input::kThreeNumbersAndR,
                                         input::kReplyOnePastTheLimit};
  return kReports[source.next() % std::size(kReports)];
}

std::string item(ByteSource& source) {
  switch (source.next() % 8) {
    case 0:
      return input::kDeviceAttributes;
    case 1: {
      std::string report = "\x1b[M";  // X10 mouse: any three bytes
      for (int i = 0; i < 3; ++i) report += static_cast<char>(source.next());
      return report;
    }
    case 2:
      return "\x1b[<" + number(source.next()) + ";" + number(source.next()) + ";" +
             number(source.next()) + ((source.next() & 1) != 0 ? "M" : "m");
    case 3:
      return controlString(source);
    case 4:
      return paste(source);
    case 5:
      return repeatOrRelease(source);
    case 6:
      return "\x1b[" + number(source.next()) + ";" + number(source.next()) + "R";
    default:
      return otherReport(source);
  }
}

/// The forms, in xterm's modifyOtherKeys and the CSI-u protocol, of a key
/// press that types `byte` in a terminal's plain mode. Written from the
/// byte to the key, the other way round from the parser.
std::vector<std::string> protocolForms(unsigned char byte) {
  const auto csiU = [](unsigned key, const std::string& rest) {
    return "\x1b[" + std::to_string(key) + rest + "u";
  };
  const auto modifyOtherKeys = [](unsigned modifiers, unsigned key) {
    return "\x1b[27;" + std::to_string(modifiers) + ";" + std::to_string(key) + "~";
  };
  // Modifier parameters: none (1), Shift (2), Ctrl (5), Ctrl-Shift (6);
  // with Caps Lock (+64) and Num Lock (+128) on.
  std::vector<std::string> forms;
  if (byte >= 1) {  // the key itself
    for (const char* rest : {"", ";", ";1", ";1:1", ";65", ";129"})
      forms.push_back(csiU(byte, rest));
    forms.push_back(modifyOtherKeys(1, byte));
  }
  if (byte >= 'A' && byte <= 'Z') {  // Shift with a letter
    const unsigned letter = byte - 'A' + 'a';
    const std::string capital = std::to_string(byte);
    forms.push_back(csiU(letter, ";2"));
    forms.push_back(csiU(letter, ":" + capital + ";2"));
    forms.push_back(csiU(letter, ";2;" + capital));
    forms.push_back(modifyOtherKeys(2, byte));
  }
  if (byte >= 1 && byte <= 26) {  // Ctrl with a letter
    const unsigned letter = byte - 1 + 'a';
    forms.push_back(csiU(letter, ";5"));
    forms.push_back(csiU(letter, ";197"));
    forms.push_back(modifyOtherKeys(5, letter));
    forms.push_back(modifyOtherKeys(6, letter - 'a' + 'A'));
  }
  if (byte == 0 || (byte >= 27 && byte <= 31)) {  // Ctrl with Space, @ or [ \ ] ^ _
    const unsigned key = byte == 0 ? ' ' : byte + '@';
    forms.push_back(csiU(key, ";5"));
    forms.push_back(modifyOtherKeys(5, key));
  }
  if (byte == 0x7f) {  // Ctrl with ?
    forms.push_back(csiU('?', ";5"));
    forms.push_back(modifyOtherKeys(5, '?'));
  }
  return forms;
}

void buildStream(std::uint8_t flags, ByteSource& source, Plan& plan) {
  plan.built = true;
  if ((flags & kLateReply) != 0) {
    plan.silences.push_back(0);
  } else {
    plan.stream = input::kPositionReply;
  }
  std::string key;
  if ((flags & kProtocolKey) != 0) {
    const auto byte = static_cast<unsigned char>(source.next() % 0x80);
    const std::vector<std::string> forms = protocolForms(byte);
    key = forms[source.next() % forms.size()];
    plan.keyByte = static_cast<char>(byte);
  }
  while (!source.empty()) plan.stream += item(source);
  plan.stream += key;
}

Plan planOf(std::string_view data) {
  ByteSource source(data);
  Plan plan;
  const std::uint8_t flags = source.next();
  for (int count = flags & kCutCountBits; count > 0; --count) plan.cuts.push_back(source.next());
  if ((flags & kBuiltStream) != 0) {
    buildStream(flags, source, plan);
  } else {
    plan.stream = source.rest();
  }
  // The silences the cuts ask for, in every run alike. A built stream
  // arrives without one: a silence would cut its reports short.
  if (!plan.built && !plan.cuts.empty()) {
    std::size_t at = 0;
    for (std::size_t cut = 0; at < plan.stream.size(); ++cut) {
      const std::uint8_t byte = plan.cuts[cut % plan.cuts.size()];
      at += 1 + (byte & kCutLengthBits);
      if ((byte & kSilenceAfter) != 0 && at < plan.stream.size()) plan.silences.push_back(at);
    }
  }
  return plan;
}

// ---------------------------------------------------------------------------
// Reading it

struct Outcome {
  std::optional<CursorPosition> position;
  std::vector<KeyPress> presses;
  std::size_t unread = 0;

  bool operator==(const Outcome& other) const {
    if (position != other.position || unread != other.unread ||
        presses.size() != other.presses.size())
      return false;
    for (std::size_t i = 0; i < presses.size(); ++i) {
      if (presses[i].kind != other.presses[i].kind || presses[i].byte != other.presses[i].byte)
        return false;
    }
    return true;
  }
};

/// The stream on the terminal: split at the silences only, or (`split`)
/// also at every cut, with the reads that find nothing.
void script(const Plan& plan, bool split, ChunkedInputTerminal& terminal) {
  std::vector<std::size_t> silences = plan.silences;
  std::size_t at = 0;
  std::size_t cut = 0;
  std::size_t nextSilence = 0;
  if (!silences.empty() && silences.front() == 0) {
    terminal.pause();
    ++nextSilence;
  }
  while (at < plan.stream.size()) {
    std::size_t end = plan.stream.size();
    std::uint8_t cutByte = 0;
    if (split && !plan.cuts.empty()) {
      cutByte = plan.cuts[cut++ % plan.cuts.size()];
      end = std::min(end, at + 1 + (cutByte & kCutLengthBits));
    }
    if (nextSilence < silences.size()) end = std::min(end, silences[nextSilence]);
    terminal.type(plan.stream.substr(at, end - at));
    at = end;
    if (nextSilence < silences.size() && silences[nextSilence] == at) {
      terminal.pause();
      ++nextSilence;
    }
    if ((cutByte & kReadFindsNothing) != 0) terminal.readFindsNothing();
  }
}

Outcome readAll(const Plan& plan, bool split) {
  ChunkedInputTerminal terminal;
  script(plan, split, terminal);
  InputReader reader(terminal);
  reader.setSource(true, false, "");
  Outcome outcome;
  outcome.position = reader.readPositionReply();
  // Every key ends once the stream is used up: the reads fail then.
  for (std::size_t reads = 0; reads <= plan.stream.size() + 1; ++reads) {
    outcome.presses.push_back(reader.readKey());
    if (outcome.presses.back().kind == KeyPress::Kind::kReadFailed) break;
  }
  require(outcome.presses.back().kind == KeyPress::Kind::kReadFailed,
          "a used-up stream ends the reading of keys");
  reader.dropArrivedReply();
  outcome.unread = terminal.unreadBytes();
  return outcome;
}

/// The first key press a lone byte gives after a reply.
KeyPress pressOfByte(char byte) {
  Plan plan;
  plan.stream = input::kPositionReply + std::string(1, byte);
  return readAll(plan, false).presses.front();
}

void checkBounded(const Plan& plan) {
  InputParser parser;
  parser.awaitReply();
  std::size_t nextSilence = 0;
  for (std::size_t at = 0; at <= plan.stream.size(); ++at) {
    while (nextSilence < plan.silences.size() && plan.silences[nextSilence] == at) {
      parser.waitRanOut();
      ++nextSilence;
    }
    if (at < plan.stream.size()) parser.feed(plan.stream[at]);
    require(parser.pendingBytes() <= kMaxCountedSequenceBytes, "a sequence counts boundedly");
    require(parser.keptParameterBytes() <= kMaxKeptParameterBytes + 1,
            "the kept parameters stay bounded");
    const int wait = parser.nextByteWait();
    require(wait == kWaitWithoutLimit || wait == 0 || wait == kSequenceByteWaitMilliseconds ||
                wait == kLateReplyByteWaitMilliseconds || wait == kReplyWaitMilliseconds,
            "the wait for the next byte is one of the known waits");
  }
}

}  // namespace
}  // namespace quorle::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorle;
  using namespace quorle::fuzz;
  const Plan plan = planOf(std::string_view(reinterpret_cast<const char*>(data), size));
  checkBounded(plan);
  const Outcome whole = readAll(plan, false);
  require(readAll(plan, true) == whole, "the same keys however the stream is split across reads");
  if (!plan.built) return 0;
  const KeyPress first = whole.presses.front();
  if (!plan.keyByte) {
    require(first.kind == KeyPress::Kind::kReadFailed,
            "reports, pastes, repeats and releases never answer");
    return 0;
  }
  const KeyPress plain = pressOfByte(*plan.keyByte);
  require(first.kind == plain.kind && first.byte == plain.byte,
          "a key in a keyboard-protocol encoding answers as the byte it stands for");
  return 0;
}
