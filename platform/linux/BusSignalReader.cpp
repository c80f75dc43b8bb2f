/*
 * Speaks the D-Bus wire protocol directly on a socket to receive matching signals on the main
 * loop. The state moves from connecting through authenticating to reading, and `close` ends it
 * from wherever it stands. Once a socket is adopted, the greeting goes out, the bus's OK line
 * triggers Hello and the match rules in one batch, and the answer to the last of them stops the
 * timeout. Incoming bytes collect in one buffer that is parsed first as a text line, then as
 * binary messages. Callbacks can drop the reader, so the parsing code checks a shared alive flag
 * before touching members again.
 */
#include "platform/linux/BusSignalReader.h"

#include <glib-unix.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

namespace pimsel {

namespace {

constexpr const char* busService = "org.freedesktop.DBus";
constexpr const char* busPath = "/org/freedesktop/DBus";
constexpr guint32 helloSerial = 1;
// The longest authentication line a bus sends is a few dozen bytes.
constexpr std::size_t longestAuthLine = 512;
// A message's fixed header, which says how long the whole message is.
constexpr std::size_t fixedHeader = 16;

// Two digits per byte: the user id "1000" becomes "31303030", the form AUTH EXTERNAL expects. The
// casts keep bytes above 0x7f from turning into negative indexes.
std::string hex(std::string_view text) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (const char c : text) {
    out += digits[static_cast<unsigned char>(c) >> 4];
    out += digits[static_cast<unsigned char>(c) & 0xf];
  }
  return out;
}

// A method call of the bus itself, serialised.
std::vector<unsigned char> busCall(const char* method, GVariant* body, guint32 serial) {
  GDBusMessage* message = g_dbus_message_new_method_call(busService, busPath, busService, method);
  // A body fresh from `g_variant_new` is floating; the message takes it over, so callers do not
  // release it.
  if (body) g_dbus_message_set_body(message, body);
  // No GDBusConnection sends this message and numbers it, so the serial is set by hand. The bus
  // repeats it in its answer, which is how `readMessages` recognises the last one.
  g_dbus_message_set_serial(message, serial);
  gsize size = 0;
  guchar* blob = g_dbus_message_to_blob(message, &size, G_DBUS_CAPABILITY_FLAGS_NONE, nullptr);
  g_object_unref(message);
  std::vector<unsigned char> bytes;
  if (blob) bytes.assign(blob, blob + size);
  g_free(blob);
  return bytes;
}

}  // namespace

BusSignalReader::BusSignalReader(std::string description, std::vector<std::string> matchRules,
                                 SignalHandler onSignal, LossHandler lost)
    : m_description(std::move(description)),
      m_matchRules(std::move(matchRules)),
      m_onSignal(std::move(onSignal)),
      m_lost(std::move(lost)) {}

// Returns at once with a reader still in the connecting state. Failures to connect arrive later
// through `lost`, not as a null result.
std::unique_ptr<BusSignalReader> BusSignalReader::connect(
    const std::string& address, const std::string& busName, std::vector<std::string> matchRules,
    std::chrono::milliseconds timeout, SignalHandler onSignal, LossHandler lost) {
  std::unique_ptr<BusSignalReader> reader(
      new BusSignalReader("the " + busName + " bus at " + address, std::move(matchRules),
                          std::move(onSignal), std::move(lost)));
  reader->m_cancellable = g_cancellable_new();
  reader->startTimeout(timeout);
  // Finding and opening the socket (GIO knows every kind of address) runs on a GIO thread;
  // everything after it on the main loop.
  g_dbus_address_get_stream(address.c_str(), reader->m_cancellable, onStream,
                            new std::pair(std::weak_ptr<bool>(reader->m_alive), reader.get()));
  return reader;
}

// There is no connecting phase here. If the greeting cannot be sent, `lost` runs before this
// returns, and the reader comes back closed.
std::unique_ptr<BusSignalReader> BusSignalReader::overSocket(int fd, const std::string& description,
                                                             std::vector<std::string> matchRules,
                                                             std::chrono::milliseconds timeout,
                                                             SignalHandler onSignal,
                                                             LossHandler lost) {
  std::unique_ptr<BusSignalReader> reader(new BusSignalReader(
      description, std::move(matchRules), std::move(onSignal), std::move(lost)));
  reader->m_ownsFd = true;
  reader->startTimeout(timeout);
  reader->adoptSocket(fd);
  return reader;
}

BusSignalReader::~BusSignalReader() {
  *m_alive = false;
  // Dropping the handler first keeps `close` from reporting a loss to an owner that is discarding
  // the reader.
  m_lost = nullptr;
  close("");
  if (m_cancellable) g_object_unref(m_cancellable);
}

void BusSignalReader::startTimeout(std::chrono::milliseconds timeout) {
  m_timeout = timeout;
  m_timer = g_timeout_add(static_cast<guint>(timeout.count()), onTimeout, this);
}

gboolean BusSignalReader::onTimeout(gpointer self) {
  auto* reader = static_cast<BusSignalReader*>(self);
  // The source ends through the return value, so `close` must not find its id. The return below
  // uses nothing of the reader, which `lost` may have destroyed.
  reader->m_timer = 0;
  reader->close(reader->m_description + " did not answer within " +
                std::to_string(reader->m_timeout.count()) + " ms");
  return G_SOURCE_REMOVE;
}

void BusSignalReader::onStream(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::pair<std::weak_ptr<bool>, BusSignalReader*>> target(
      static_cast<std::pair<std::weak_ptr<bool>, BusSignalReader*>*>(data));
  GError* error = nullptr;
  GIOStream* stream = g_dbus_address_get_stream_finish(result, nullptr, &error);
  const std::shared_ptr<bool> alive = target->first.lock();
  // The flag is tested before the bare pointer is followed. A reader that is alive but timed out
  // is no longer connecting, and its late stream is released here as well.
  if (!alive || !*alive || target->second->m_state != State::connecting) {
    if (stream) g_object_unref(stream);
    if (error) g_error_free(error);
    return;
  }
  BusSignalReader* reader = target->second;
  if (!stream) {
    std::string why = "cannot connect to " + reader->m_description + ": " + error->message;
    g_error_free(error);
    reader->close(why);
    return;
  }
  // Stored before the type check so that `close` releases the stream if it turns out not to be a
  // socket.
  reader->m_stream = stream;
  if (!G_IS_SOCKET_CONNECTION(stream)) {
    reader->close("cannot connect to " + reader->m_description + ": not a socket");
    return;
  }
  // The descriptor is borrowed: `m_ownsFd` stays false, and closing the stream closes it.
  reader->adoptSocket(g_socket_get_fd(g_socket_connection_get_socket(G_SOCKET_CONNECTION(stream))));
}

void BusSignalReader::adoptSocket(int fd) {
  m_fd = fd;
  m_state = State::authenticating;
  m_watch =
      g_unix_fd_add(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), onReadable, this);
  // The leading zero byte is where the credentials go; the bus reads them off the socket.
  const std::string greeting =
      std::string(1, '\0') + "AUTH EXTERNAL " + hex(std::to_string(getuid())) + "\r\n";
  if (!sendAll(greeting.data(), greeting.size()))
    close("cannot talk to " + m_description + ": " + std::strerror(errno));
}

bool BusSignalReader::sendAll(const void* data, std::size_t size) {
  // Everything sent here is a few hundred bytes on a fresh socket: it fits in one go, and a
  // bus that cannot take it is treated as lost.
  const ssize_t sent = send(m_fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
  if (sent == static_cast<ssize_t>(size)) return true;
  // A partial send sets no errno, so one is supplied for the callers, which put strerror(errno)
  // into their reason.
  if (sent >= 0) errno = EAGAIN;
  return false;
}

void BusSignalReader::close(const std::string& why) {
  if (m_state == State::closed) return;
  // Set before anything else, so a nested call, such as the destructor's when `lost` drops the
  // reader, returns straight away.
  m_state = State::closed;
  if (m_watch) g_source_remove(std::exchange(m_watch, 0));
  if (m_timer) g_source_remove(std::exchange(m_timer, 0));
  // Stops a connect still running on the GIO thread; its callback then finds the state closed or
  // the reader gone.
  if (m_cancellable) g_cancellable_cancel(m_cancellable);
  // Exactly one owner closes the descriptor: the stream if there is one, otherwise the reader if
  // it was handed the socket.
  if (m_stream) {
    g_io_stream_close(m_stream, nullptr, nullptr);
    g_object_unref(std::exchange(m_stream, nullptr));
  } else if (m_ownsFd && m_fd >= 0) {
    ::close(m_fd);
  }
  m_fd = -1;
  m_buffer.clear();
  // `lost` may drop the reader: nothing of it is touched afterwards.
  if (auto lost = std::exchange(m_lost, nullptr)) lost(why);
}

gboolean BusSignalReader::onReadable(gint, GIOCondition, gpointer self) {
  static_cast<BusSignalReader*>(self)->readable();
  // If `readable` closed the connection, the watch is already removed and this value has no
  // effect. The reader may be gone by now, so no member is used.
  return G_SOURCE_CONTINUE;
}

void BusSignalReader::readable() {
  unsigned char chunk[16384];
  for (;;) {
    // MSG_DONTWAIT keeps the main loop from blocking when the previous pass happened to empty the
    // socket with a full chunk.
    const ssize_t got = recv(m_fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (got == 0) return close(m_description + " closed the connection");
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      return close("lost " + m_description + ": " + std::strerror(errno));
    }
    std::size_t offset = 0;
    if (m_skipping) {
      // Drops the rest of an oversized message before it reaches the buffer. With 10000 bytes left
      // to skip and 16384 received, the last 6384 are kept as the start of what follows.
      offset = std::min(m_skipping, static_cast<std::size_t>(got));
      m_skipping -= offset;
    }
    m_buffer.insert(m_buffer.end(), chunk + offset, chunk + got);
    const std::shared_ptr<bool> alive = m_alive;
    // Two separate checks, not an else: a successful authentication switches the state to reading,
    // and bytes already behind the OK line are then parsed in the same pass.
    if (m_state == State::authenticating) readAuthentication();
    if (*alive && m_state == State::reading) readMessages();
    if (!*alive || m_state == State::closed) return;
    // A short read means the socket was drained; if more has come since, the watch fires again.
    if (static_cast<std::size_t>(got) < sizeof chunk) return;
  }
}

void BusSignalReader::readAuthentication() {
  const auto end = std::search(m_buffer.begin(), m_buffer.end(), "\r\n", "\r\n" + 2);
  if (end == m_buffer.end()) {
    // An incomplete line is normally just waited for; the limit keeps a peer that never ends its
    // line from growing the buffer.
    if (m_buffer.size() > longestAuthLine) close(m_description + " sent no answer we understand");
    return;
  }
  const std::string line(m_buffer.begin(), end);
  // Removes the line with its two terminating bytes and keeps whatever came after it for the
  // message parser.
  m_buffer.erase(m_buffer.begin(), end + 2);
  if (!line.starts_with("OK ")) return close(m_description + " refused us: " + line);
  if (!beginMessages()) close("cannot talk to " + m_description + ": " + std::strerror(errno));
}

bool BusSignalReader::beginMessages() {
  std::vector<unsigned char> out{'B', 'E', 'G', 'I', 'N', '\r', '\n'};
  auto append = [&out](const std::vector<unsigned char>& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
    return !bytes.empty();
  };
  bool built = append(busCall("Hello", nullptr, helloSerial));
  // Serials count up from Hello: with two rules, Hello is 1, the AddMatch calls are 2 and 3, and
  // `m_lastSerial` becomes 3. Without rules it is Hello's own answer that counts.
  guint32 serial = helloSerial;
  for (const std::string& rule : m_matchRules)
    built = append(busCall("AddMatch", g_variant_new("(s)", rule.c_str()), ++serial)) && built;
  if (!built) {
    // Nothing was sent, so errno is set for the reason the caller builds from it.
    errno = EINVAL;
    return false;
  }
  m_lastSerial = serial;
  m_state = State::reading;
  return sendAll(out.data(), out.size());
}

void BusSignalReader::readMessages() {
  // A local copy of the flag, since `m_onSignal` may drop the reader and take the member with it.
  const std::shared_ptr<bool> alive = m_alive;
  std::size_t used = 0;
  // `used` counts the bytes already handled. They are erased once after the loop instead of after
  // each message, which would shift the rest of the buffer every time.
  while (m_buffer.size() - used >= fixedHeader) {
    const unsigned char* start = m_buffer.data() + used;
    const gssize needed =
        g_dbus_message_bytes_needed(const_cast<guchar*>(start), fixedHeader, nullptr);
    if (needed < 0) return close(m_description + " sent a malformed message");
    const auto size = static_cast<std::size_t>(needed);
    if (size > largestMessage) {
      // Read past it: what is here now, then the rest as it comes.
      const std::size_t here = std::min(size, m_buffer.size() - used);
      used += here;
      // For a 2097152-byte message of which 16384 bytes are here, 2080768 remain for `readable` to
      // discard. If all of it is here, this is 0 and parsing goes on behind it.
      m_skipping = size - here;
      continue;
    }
    // The message is incomplete: its start stays in the buffer until more bytes arrive.
    if (m_buffer.size() - used < size) break;
    GError* error = nullptr;
    GDBusMessage* message = g_dbus_message_new_from_blob(const_cast<guchar*>(start), size,
                                                         G_DBUS_CAPABILITY_FLAGS_NONE, &error);
    used += size;
    if (!message) {
      g_error_free(error);
      continue;  // the bus checked it; one we cannot read is skipped
    }
    const GDBusMessageType type = g_dbus_message_get_message_type(message);
    if (type == G_DBUS_MESSAGE_TYPE_SIGNAL) {
      if (m_onSignal) m_onSignal(message);
    } else if (type == G_DBUS_MESSAGE_TYPE_ERROR) {
      const char* name = g_dbus_message_get_error_name(message);
      // `name` belongs to the message, so the reason is put together before the message is
      // released.
      std::string why = m_description + " refused our match rules: " + (name ? name : "");
      g_object_unref(message);
      return close(why);
    } else if (type == G_DBUS_MESSAGE_TYPE_METHOD_RETURN &&
               g_dbus_message_get_reply_serial(message) == m_lastSerial) {
      // The bus answers in order: every rule is in place. From here on only a closed
      // connection ends it.
      m_accepted = true;
      if (m_timer) g_source_remove(std::exchange(m_timer, 0));
    }
    g_object_unref(message);
    // After a drop or a close the buffer is gone or empty, and the erase below must not run with
    // the old `used`.
    if (!*alive || m_state == State::closed) return;
  }
  m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(used));
}

}  // namespace pimsel
