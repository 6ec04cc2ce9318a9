// Client side of the DDE stand-in: links held by labels, as the GUI run time
// gives them. A label's link has a topic ("Application|Topic"), an item and a
// mode: none (no conversation), automatic (every new value of the item replaces
// the caption) or manual (the value comes only on Request). Execute sends a
// command string through the label's conversation.
//
// Failures are run-time errors (vb::RuntimeError) for the callers' traps: no
// server for the application or topic, a refused request or command, no answer
// in time, and any operation on a link that is not open (never opened, closed,
// or dropped by the server, which sets the mode back to none).
//
// Outside text reaches a caption as plain text, never as markup.
#pragma once
#include <QObject>
#include <functional>
#include <memory>
#include <string>

namespace vb {
class Label;
}

namespace dde {

enum LinkMode : int { vbLinkNone = 0, vbLinkAutomatic = 1, vbLinkManual = 2 };

// The run time's error numbers for links.
enum LinkError : int {
  ErrNoForeignApplication = 282,   // nobody answered the initiate
  ErrForeignRefused = 285,         // the server would not perform it
  ErrLinkTimeout = 286,            // no answer in time
  ErrNoChannel = 293,              // no conversation is open
};

// Where an application's server lives: its folder (host path), part of the
// server name. An application without a folder answers no initiate.
void SetApplicationFolder(const std::string& application, const std::string& hostFolder);
std::string ApplicationFolder(const std::string& application);

// True when the application's server accepts a connection within `waitMs`
// (real milliseconds): the stand-in of "ready for input".
bool ServerAccepts(const std::string& application, int waitMs);

class Link : public QObject {
public:
  // The link of `label`, made on first use; it ends with the label.
  static Link& Of(vb::Label* label);

  const std::string& Topic() const { return topic_; }
  void SetTopic(const std::string& topic);   // closes an open conversation
  const std::string& Item() const { return item_; }
  void SetItem(const std::string& item);     // an automatic link moves to the new item
  int Mode() const { return mode_; }
  void SetMode(int mode);                    // opens the conversation (282 when nobody answers)
  bool IsOpen() const;

  void Request();                            // manual or automatic: the value into the caption
  void Execute(const std::string& command);  // 285 refused, 293 not open

  // Called when the server drops the conversation.
  std::function<void()> OnClose;

  ~Link() override;

private:
  explicit Link(vb::Label* label);
  struct Conversation;
  void Open();
  void Close();
  void Advise();
  void Dropped();
  void Deliver(const std::string& item, const std::string& value);
  void TakeIn();
  // Sends one message and waits for its answer (Ack, Nack or Data); advised
  // values that arrive meanwhile are delivered. Returns the answer's op.
  int Transact(int op, const std::string& item, const std::string& value, std::string* data = nullptr);

  vb::Label* label_;
  std::string topic_, item_;
  int mode_ = vbLinkNone;
  std::unique_ptr<Conversation> conv_;
};

}  // namespace dde
