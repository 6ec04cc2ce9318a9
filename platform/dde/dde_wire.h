// The DDE stand-in's wire: one conversation per local-socket connection, each
// message one frame (a 32-bit big-endian length, then that many bytes), so any
// value, a newline or a zero byte included, arrives whole.
//
// A frame holds an operation byte, the item name (32-bit length, bytes) and the
// value (the rest). Client to server: Initiate (item = topic), Advise, Unadvise,
// Request, Execute (value = command). Server to client: Ack and Nack answer each
// of those in order; Data carries a requested value; Value an advised item's new
// value, at any time.
#pragma once
#include <QByteArray>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dde {

enum class Op : uint8_t {
  Initiate = 1, Advise = 2, Unadvise = 3, Request = 4, Execute = 5,
  Ack = 16, Nack = 17, Data = 18, Value = 19,
};

struct Message {
  Op op = Op::Ack;
  std::string item;
  std::string value;
};

// Frames larger than this break the conversation (a peer that is not ours).
constexpr uint32_t kMaxFrame = 1u << 20;

QByteArray Encode(const Message& m);

// Collects bytes as they arrive and hands out whole messages.
class FrameReader {
public:
  void Append(const QByteArray& bytes) { buf_.append(bytes); }
  // The next whole message; nullopt when more bytes are needed or the stream
  // is broken (then Broken() is true and stays so).
  std::optional<Message> Next();
  bool Broken() const { return broken_; }

private:
  QByteArray buf_;
  bool broken_ = false;
};

// Local-socket name of a DDE application's server: the application, the user
// and the server's folder (canonical host path), so two stations or two tests
// side by side never meet.
std::string ServerName(std::string_view application, const std::string& hostFolder);

}  // namespace dde
