/*
 * Serves named text items to local-socket clients and passes their execute strings to the owner.
 * Listen claims the socket name, Accept makes a Client for each connection, and Read answers its
 * messages in order. SetItem pushes changed values to the clients that advised the item. All of
 * this runs on Qt signals and shares two maps, items_ by lower-case name and clients_ by socket.
 * An owner's handler may call back into the server, so Read checks that its client still exists
 * after each message.
 */
#include "platform/dde/dde_server.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <algorithm>
#include <set>

#include "platform/dde/dde_wire.h"

namespace dde {

// State of one connection. The advised set holds lower-case keys, the same form that items_ uses.
struct Server::Client {
  QLocalSocket* socket = nullptr;
  FrameReader reader;
  bool initiated = false;
  std::set<std::string> advised;
};

Server::Server(std::string application, std::string topic, std::string hostFolder, QObject* parent)
    : QObject(parent), application_(std::move(application)), topic_(std::move(topic)),
      folder_(std::move(hostFolder)) {
  name_ = ServerName(application_, folder_);
}

Server::~Server() { Close(); }

std::string Server::Key(const std::string& item) {
  std::string k = item;
  // The unsigned char parameter matters, because tolower is undefined for negative values, which
  // bytes above 127 would be as plain char.
  std::transform(k.begin(), k.end(), k.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
  return k;
}

bool Server::Listen(std::string* error) {
  Close();
  const QString name = QString::fromStdString(name_);
  // Never take the name from a server that still answers; a socket file left
  // by one that died is taken over.
  QLocalSocket probe;
  probe.connectToServer(name);
  // A server that answers within 200 ms keeps the name.
  if (probe.waitForConnected(200)) {
    if (error) *error = "another server runs as " + name_;
    return false;
  }
  // A leftover socket file would make listen fail, so it is removed once the probe has found
  // nobody.
  QLocalServer::removeServer(name);
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(name)) {
    if (error) *error = server_->errorString().toStdString();
    delete server_;
    server_ = nullptr;
    return false;
  }
  connect(server_, &QLocalServer::newConnection, this, &Server::Accept);
  return true;
}

void Server::Close() {
  for (auto& [socket, client] : clients_) {
    // The readyRead handler holds a raw Client pointer, so it is cut off before clients_.clear()
    // frees the Client. deleteLater is used because Close may run from OnExecute, while this very
    // socket's signal is still being handled.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
  }
  clients_.clear();
  if (server_) {
    server_->close();
    delete server_;
    server_ = nullptr;
  }
}

int Server::Conversations() const { return int(clients_.size()); }

void Server::Accept() {
  // One signal may stand for several waiting connections, so the queue is emptied.
  while (QLocalSocket* s = server_->nextPendingConnection()) {
    auto c = std::make_unique<Client>();
    c->socket = s;
    Client* raw = c.get();
    clients_[s] = std::move(c);
    connect(s, &QLocalSocket::readyRead, this, [this, raw] { Read(*raw); });
    // Later, so a peer that leaves while its message is handled is not freed
    // under the handler.
    connect(s, &QLocalSocket::disconnected, this, [this, s] {
      // Looked up again because the call is queued; if Close has already erased the entry, nothing
      // is left to do.
      auto it = clients_.find(s);
      if (it == clients_.end()) return;
      s->disconnect(this);
      clients_.erase(it);
      s->deleteLater();
    }, Qt::QueuedConnection);
  }
}

void Server::Send(Client& c, int op, const std::string& item, const std::string& value) {
  c.socket->write(Encode({Op(op), item, value}));
  c.socket->flush();
}

void Server::Read(Client& c) {
  // A copy of the pointer, since OnExecute may close the server and free c; the checks below use s
  // and not c.
  QLocalSocket* s = c.socket;
  c.reader.Append(s->readAll());
  while (auto m = c.reader.Next()) {
    const int ack = int(Op::Ack), nack = int(Op::Nack);
    if (m->op == Op::Initiate) {
      // Topics compare without regard to case. Until one matches, every other operation gets a
      // Nack.
      c.initiated = Key(m->item) == Key(topic_);
      Send(c, c.initiated ? ack : nack, m->item);
      continue;
    }
    if (!c.initiated) {
      Send(c, nack, m->item);
      continue;
    }
    const std::string key = Key(m->item);
    // Looked up afresh for each message, as an earlier execute may have added items.
    const auto it = items_.find(key);
    switch (m->op) {
      case Op::Advise:
        if (it == items_.end()) {
          Send(c, nack, m->item);
          break;
        }
        c.advised.insert(key);
        Send(c, ack, m->item);
        Send(c, int(Op::Value), m->item, it->second);  // a hot link starts with the current value
        break;
      case Op::Unadvise:
        c.advised.erase(key);
        Send(c, ack, m->item);
        break;
      case Op::Request:
        if (it == items_.end())
          Send(c, nack, m->item);
        else
          Send(c, int(Op::Data), m->item, it->second);
        break;
      case Op::Execute: {
        // The handler may change items (pushed before the answer) or close us.
        const bool accepted = OnExecute && OnExecute(m->value);
        if (clients_.count(s)) Send(c, accepted ? ack : nack, m->item);
        break;
      }
      default:
        Send(c, nack, m->item);
        break;
    }
    // Once the client is gone its reader is freed too, so the loop must not ask for another
    // message.
    if (!clients_.count(s)) return;
  }
  // The abort leads to the queued disconnected handler, which erases the client.
  if (c.reader.Broken()) s->abort();
}

void Server::SetItem(const std::string& item, const std::string& value) {
  const std::string key = Key(item);
  auto it = items_.find(key);
  // An item not yet held is stored even when its value is empty, which declares it for Advise and
  // Request.
  if (it != items_.end() && it->second == value) return;
  items_[key] = value;
  for (auto& [socket, client] : clients_)
    if (client->advised.count(key)) Send(*client, int(Op::Value), item, value);
}

void Server::SetItemQuietly(const std::string& item, const std::string& value) { items_[Key(item)] = value; }

std::string Server::Item(const std::string& item) const {
  auto it = items_.find(Key(item));
  return it == items_.end() ? std::string() : it->second;
}

}  // namespace dde
