/*
 * Gives a label a link to a server application: it connects by local socket, sends one request at
 * a time and puts received values into the caption. SetMode opens the conversation, and Open finds
 * the server by the folder registered for the application, so SetApplicationFolder must be called
 * first. Transact blocks until an answer arrives, while TakeIn sorts what comes in: pushed values
 * go to Deliver, everything else to the answer queue. The connection state lives in Conversation,
 * and destroying that object ends the link.
 */
#include "platform/dde_link.h"

#include <QLocalSocket>
#include <chrono>
#include <deque>
#include <map>
#include <thread>

#include "platform/dde/dde_wire.h"
#include "platform/vb_controls.h"
#include "platform/vb_error.h"

namespace dde {
namespace {

// An answer that takes longer than this means the server is stuck.
constexpr int kAnswerMs = 5000;

// Keyed by lower-case application name, so lookups ignore case. The map is made on first use.
std::map<std::string, std::string>& Folders() {
  static std::map<std::string, std::string> folders;
  return folders;
}

std::string Lower(std::string s) {
  for (char& ch : s) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

[[noreturn]] void Fail(int number, const std::string& what) { throw vb::RuntimeError(number, what); }

}  // namespace

void SetApplicationFolder(const std::string& application, const std::string& hostFolder) {
  Folders()[Lower(application)] = hostFolder;
}

std::string ApplicationFolder(const std::string& application) {
  auto it = Folders().find(Lower(application));
  return it == Folders().end() ? std::string() : it->second;
}

bool ServerAccepts(const std::string& application, int waitMs) {
  // The deadline is fixed before the probe, so a connect that fails early leaves the rest of
  // waitMs to be slept. The server is tried only once.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  const std::string folder = ApplicationFolder(application);
  if (!folder.empty()) {
    QLocalSocket probe;
    probe.connectToServer(QString::fromStdString(ServerName(application, folder)));
    if (probe.waitForConnected(waitMs)) {
      probe.abort();
      return true;
    }
  }
  // A local connect fails at once when nobody listens; the wait still lasts.
  std::this_thread::sleep_until(until);
  return false;
}

// One connection and what has been read from it. The socket's signals are cut before the abort, so
// ending a conversation on purpose does not report a drop. deleteLater allows this even while a
// signal of the socket is being handled.
struct Link::Conversation {
  QLocalSocket* socket = new QLocalSocket;
  FrameReader reader;
  std::deque<Message> answers;
  bool dropped = false;
  ~Conversation() {
    socket->disconnect();
    socket->abort();
    socket->deleteLater();
  }
};

Link::Link(vb::Label* label) : QObject(label), label_(label) {
  setObjectName("DdeLink");
  label_->setTextFormat(Qt::PlainText);
}

Link::~Link() = default;

Link& Link::Of(vb::Label* label) {
  // The label's children are searched for an existing link; a new one becomes a child and is
  // deleted with the label.
  for (QObject* child : label->children())
    if (auto* link = dynamic_cast<Link*>(child)) return *link;
  return *new Link(label);
}

bool Link::IsOpen() const {
  return conv_ && !conv_->dropped && conv_->socket->state() == QLocalSocket::ConnectedState;
}

// Any existing conversation ends, even when the topic is the same, and the mode must be set again
// to reconnect.
void Link::SetTopic(const std::string& topic) {
  if (conv_) {
    Close();
    mode_ = vbLinkNone;
  }
  topic_ = topic;
}

void Link::SetItem(const std::string& item) {
  const std::string old = item_;
  // Changed before the Unadvise, so a value of the old item that still arrives meanwhile no longer
  // matches and is dropped by Deliver.
  item_ = item;
  if (mode_ == vbLinkAutomatic && IsOpen() && Lower(old) != Lower(item)) {
    if (!old.empty()) Transact(int(Op::Unadvise), old, {});
    Advise();
  }
}

void Link::SetMode(int mode) {
  // Setting the same mode again does nothing on an open link, but reopens one whose connection was
  // lost.
  if (mode == mode_ && (mode == vbLinkNone || IsOpen())) return;
  if (mode == vbLinkNone) {
    Close();
    mode_ = vbLinkNone;
    return;
  }
  if (!IsOpen()) {
    Close();
    // The mode is none while opening, so an error thrown by Open leaves the link in that state.
    mode_ = vbLinkNone;
    Open();
  } else if (mode_ == vbLinkAutomatic && !item_.empty()) {
    // Going from automatic to manual on an open link stops the pushed values but keeps the
    // conversation.
    Transact(int(Op::Unadvise), item_, {});
  }
  mode_ = mode;
  if (mode == vbLinkAutomatic) Advise();
}

void Link::Open() {
  // "Server|Main" gives application "Server" and topic "Main". Without a bar the whole text is the
  // application and the topic is empty.
  const size_t bar = topic_.find('|');
  const std::string application = topic_.substr(0, bar);
  const std::string topic = bar == std::string::npos ? std::string() : topic_.substr(bar + 1);
  const std::string folder = ApplicationFolder(application);
  if (application.empty() || folder.empty())
    Fail(ErrNoForeignApplication, "no application answers the link " + topic_);
  conv_ = std::make_unique<Conversation>();
  QLocalSocket* s = conv_->socket;
  s->connectToServer(QString::fromStdString(ServerName(application, folder)));
  if (!s->waitForConnected(kAnswerMs)) {
    conv_.reset();
    Fail(ErrNoForeignApplication, "no application answers the link " + topic_);
  }
  QObject::connect(s, &QLocalSocket::readyRead, this, [this] {
    if (conv_) TakeIn();
  });
  // Later, so a drop noticed inside a transaction never frees what it uses.
  QObject::connect(s, &QLocalSocket::disconnected, this, [this, c = conv_.get()] {
    // The call is queued, so it may arrive after a new conversation has replaced this one; the
    // pointer comparison then ignores it.
    if (conv_.get() == c) Dropped();
  }, Qt::QueuedConnection);
  int answer = 0;
  try {
    // Transact works through conv_, so the conversation is already installed here and must be
    // taken down again if the initiate fails.
    answer = Transact(int(Op::Initiate), topic, {});
  } catch (...) {
    conv_.reset();
    throw;
  }
  if (answer != int(Op::Ack)) {
    conv_.reset();
    Fail(ErrNoForeignApplication, "the application does not know the topic " + topic_);
  }
}

void Link::Close() { conv_.reset(); }

void Link::Advise() {
  // An automatic link may be opened before its item is known; SetItem advises later.
  if (item_.empty()) return;
  if (Transact(int(Op::Advise), item_, {}) != int(Op::Ack))
    Fail(ErrForeignRefused, "the application has no item " + item_);
}

void Link::Dropped() {
  if (!conv_) return;
  // The conversation is marked, not destroyed; it is freed when the link is closed or reopened.
  conv_->dropped = true;
  mode_ = vbLinkNone;
  // Called last, when the mode is already none, so the handler may open the link again with
  // SetMode.
  if (OnClose) OnClose();
}

void Link::Request() {
  if (!IsOpen()) Fail(ErrNoChannel, "no link is open for " + item_);
  std::string value;
  if (Transact(int(Op::Request), item_, {}, &value) != int(Op::Data))
    Fail(ErrForeignRefused, "the application refused the request of " + item_);
  Deliver(item_, value);
}

void Link::Execute(const std::string& command) {
  if (!IsOpen()) Fail(ErrNoChannel, "no link is open to send \"" + command + "\"");
  if (Transact(int(Op::Execute), item_, command) != int(Op::Ack))
    Fail(ErrForeignRefused, "the application refused \"" + command + "\"");
}

void Link::Deliver(const std::string& item, const std::string& value) {
  // The item may have changed since the value was sent, so only the current item, compared without
  // case, reaches the caption.
  if (Lower(item) == Lower(item_)) label_->SetCaption(value);
}

// Everything that has arrived: advised values go to the caption at once,
// answers wait for the transaction that asked.
void Link::TakeIn() {
  Conversation* c = conv_.get();
  c->reader.Append(c->socket->readAll());
  while (auto m = c->reader.Next()) {
    if (m->op == Op::Value)
      Deliver(m->item, m->value);
    else
      c->answers.push_back(std::move(*m));
  }
  // The abort takes the socket out of the connected state, which makes a waiting Transact fail
  // with ErrNoChannel.
  if (c->reader.Broken()) c->socket->abort();
}

// Needs an existing conversation, as conv_ is used unchecked. A Nack is returned like any other
// answer, and the callers decide what it means.
int Link::Transact(int op, const std::string& item, const std::string& value, std::string* data) {
  Conversation* c = conv_.get();
  if (c->dropped || c->socket->state() != QLocalSocket::ConnectedState)
    Fail(ErrNoChannel, "the link " + topic_ + " is closed");
  // Answers already queued belong to an earlier request and must not be taken for this one.
  c->answers.clear();
  c->socket->write(Encode({Op(op), item, value}));
  c->socket->flush();
  // One deadline covers the whole wait, so pushed values do not extend it: after one at 2000 ms,
  // 3000 ms remain.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerMs);
  TakeIn();
  while (c->answers.empty()) {
    if (c->socket->state() != QLocalSocket::ConnectedState) Fail(ErrNoChannel, "the link " + topic_ + " was closed");
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) Fail(ErrLinkTimeout, "no answer on the link " + topic_);
    c->socket->waitForReadyRead(int(left.count()));
    // The readyRead handler may already have taken the bytes in during the wait; a second call
    // then finds nothing new and leaves the queue as it is.
    TakeIn();
  }
  Message answer = std::move(c->answers.front());
  c->answers.pop_front();
  if (data) *data = answer.value;
  return int(answer.op);
}

}  // namespace dde
