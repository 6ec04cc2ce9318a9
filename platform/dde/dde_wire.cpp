/*
 * Turns messages into length-prefixed frames and back, and derives the socket name that both ends
 * compute for themselves. FrameReader keeps incoming bytes until a frame is complete, so it does
 * not matter how the socket splits them. A malformed length marks the stream broken for good,
 * because the start of the next frame can no longer be found.
 */
#include "platform/dde/dde_wire.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QtEndian>
#include <filesystem>

namespace dde {

QByteArray Encode(const Message& m) {
  // Counts the operation byte, the item length field and both texts, but not the four bytes of the
  // frame length. Initiate with item "Sys" has a body of 8 and a frame of 12 bytes.
  const uint32_t body = uint32_t(1 + 4 + m.item.size() + m.value.size());
  QByteArray out;
  out.reserve(int(4 + body));
  auto put32 = [&out](uint32_t v) {
    char b[4];
    qToBigEndian(v, b);
    out.append(b, 4);
  };
  put32(body);
  out.append(char(m.op));
  put32(uint32_t(m.item.size()));
  out.append(m.item.data(), qsizetype(m.item.size()));
  out.append(m.value.data(), qsizetype(m.value.size()));
  return out;
}

std::optional<Message> FrameReader::Next() {
  if (broken_ || buf_.size() < 4) return std::nullopt;
  const uint32_t body = qFromBigEndian<uint32_t>(buf_.constData());
  // Five is the smallest body: the operation byte and an item length, with both texts empty.
  if (body < 5 || body > kMaxFrame) {
    broken_ = true;
    return std::nullopt;
  }
  // An incomplete frame stays in the buffer untouched and is parsed again from its start on the
  // next call.
  if (uint64_t(buf_.size()) < 4 + uint64_t(body)) return std::nullopt;
  const char* p = buf_.constData() + 4;
  const uint32_t itemLen = qFromBigEndian<uint32_t>(p + 1);
  // Keeps the item inside the frame: a body of 8 allows an item of at most 3 bytes.
  if (itemLen > body - 5) {
    broken_ = true;
    return std::nullopt;
  }
  Message m;
  // An unknown operation byte is not rejected here; it is left to the receiver.
  m.op = Op(uint8_t(p[0]));
  m.item.assign(p + 5, itemLen);
  m.value.assign(p + 5 + itemLen, body - 5 - itemLen);
  buf_.remove(0, qsizetype(4 + body));
  return m;
}

std::string ServerName(std::string_view application, const std::string& hostFolder) {
  std::error_code ec;
  // Resolves links and dots in the part of the path that exists, so different spellings of one
  // folder give the same name. On an error the path is used as given.
  std::filesystem::path folder = std::filesystem::weakly_canonical(hostFolder, ec);
  if (ec) folder = hostFolder;
  std::string key = folder.lexically_normal().string();
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  // Sixteen hex digits of the hash keep the name's length independent of the folder's.
  const QByteArray hash =
      QCryptographicHash::hash(QByteArray::fromStdString(key), QCryptographicHash::Sha256).toHex().left(16);
  return "strell-dde-" + std::to_string(getuid()) + "-" + hash.toStdString() + "-" + std::string(application);
}

}  // namespace dde
