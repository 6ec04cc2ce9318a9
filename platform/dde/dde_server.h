// Server side of the DDE stand-in: one application and topic, a set of items,
// and execute strings accepted or refused by the owner.
#pragma once
#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <string>

class QLocalServer;
class QLocalSocket;

namespace dde {

class Server : public QObject {
public:
  Server(std::string application, std::string topic, std::string hostFolder, QObject* parent = nullptr);
  ~Server() override;

  // Starts listening; false (with the reason) when a live server of the same
  // name runs already or the socket cannot be made. Only this user may connect.
  bool Listen(std::string* error = nullptr);
  void Close();
  const std::string& Name() const { return name_; }

  // Declares an item or sets its value. Advising clients get the value only
  // when it differs from the one held.
  void SetItem(const std::string& item, const std::string& value);
  // Sets the held value without telling anyone: the next SetItem of any other
  // value is a change, even one equal to what the clients last saw.
  void SetItemQuietly(const std::string& item, const std::string& value);
  std::string Item(const std::string& item) const;

  // An execute string; true accepts it (the client's execute succeeds), false
  // refuses it. Unset: every command is refused.
  std::function<bool(const std::string& command)> OnExecute;

  int Conversations() const;

private:
  struct Client;
  void Accept();
  void Read(Client& c);
  void Send(Client& c, int op, const std::string& item, const std::string& value = {});
  static std::string Key(const std::string& item);

  std::string application_, topic_, folder_, name_;
  QLocalServer* server_ = nullptr;
  std::map<std::string, std::string> items_;  // by lower-case name
  std::map<QLocalSocket*, std::unique_ptr<Client>> clients_;
};

}  // namespace dde
