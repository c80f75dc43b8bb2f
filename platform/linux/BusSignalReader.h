#pragma once

#include <gio/gio.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pimsel {

// Receives the signals of a message bus that match some rules, over a connection of its own
// that the main loop reads. A GDBus connection reads on GDBus's own thread, which then wakes
// the main loop: two wakeups for each signal instead of one. Only signals are ever read here;
// nothing is sent after the match rules.
//
// The connection is made in the background; `lost` runs once, with a one-line reason, when it
// cannot be made, is refused, does not answer within the timeout, or closes later. Nothing
// runs after the reader is dropped.
class BusSignalReader {
 public:
  using SignalHandler = std::function<void(GDBusMessage* signal)>;
  using LossHandler = std::function<void(const std::string& why)>;

  // Connects to the bus at `address` (a D-Bus address, as in DBUS_SESSION_BUS_ADDRESS).
  // `busName` names the bus in reasons ("session").
  static std::unique_ptr<BusSignalReader> connect(const std::string& address,
                                                  const std::string& busName,
                                                  std::vector<std::string> matchRules,
                                                  std::chrono::milliseconds timeout,
                                                  SignalHandler onSignal, LossHandler lost);
  // The same over a socket already connected to a bus; the reader owns `fd` from then on.
  static std::unique_ptr<BusSignalReader> overSocket(int fd, const std::string& description,
                                                     std::vector<std::string> matchRules,
                                                     std::chrono::milliseconds timeout,
                                                     SignalHandler onSignal, LossHandler lost);

  ~BusSignalReader();
  BusSignalReader(const BusSignalReader&) = delete;
  BusSignalReader& operator=(const BusSignalReader&) = delete;

  // Connected, accepted by the bus and reading, or on its way there.
  bool open() const { return m_state != State::closed; }
  // The bus has taken us in and added every rule: matching signals arrive from then on.
  bool accepted() const { return m_accepted; }

  // A message larger than this is read past without being kept, so a client flooding the bus
  // with huge signals cannot make the pet hold them.
  static constexpr std::size_t largestMessage = 1 << 20;

 private:
  enum class State { connecting, authenticating, reading, closed };

  BusSignalReader(std::string description, std::vector<std::string> matchRules,
                  SignalHandler onSignal, LossHandler lost);
  void startTimeout(std::chrono::milliseconds timeout);
  void adoptSocket(int fd);
  void close(const std::string& why);
  bool sendAll(const void* data, std::size_t size);
  void readable();
  void readAuthentication();
  void readMessages();
  bool beginMessages();

  static void onStream(GObject* source, GAsyncResult* result, gpointer data);
  static gboolean onReadable(gint fd, GIOCondition condition, gpointer self);
  static gboolean onTimeout(gpointer self);

  std::string m_description;
  std::vector<std::string> m_matchRules;
  SignalHandler m_onSignal;
  LossHandler m_lost;
  State m_state = State::connecting;
  bool m_accepted = false;
  // The serial of the last call of the handshake, whose answer means every rule is in place.
  guint32 m_lastSerial = 0;
  // Kept while connecting: the stream owns the socket.
  GIOStream* m_stream = nullptr;
  GCancellable* m_cancellable = nullptr;
  int m_fd = -1;
  bool m_ownsFd = false;
  guint m_watch = 0;
  guint m_timer = 0;
  std::chrono::milliseconds m_timeout{0};
  std::vector<unsigned char> m_buffer;
  // Bytes of an oversized message still to be read past.
  std::size_t m_skipping = 0;
  // Whether the object is still alive, for callbacks that may outlive it.
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace pimsel
