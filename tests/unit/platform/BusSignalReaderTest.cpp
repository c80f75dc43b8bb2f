/*
 * Plays the message bus over a socket pair to check how the reader logs in, subscribes, delivers
 * signals and reports a lost connection. Everything runs on one thread, so the tests take turns:
 * they send bytes, let the main loop run until the reader has dealt with them, and then look at
 * what it sent or recorded. The order is fixed by the protocol: authentication line, BEGIN with
 * the calls, replies to those calls, and then signals. The callbacks write into the fixture, which
 * starts afresh on each open.
 */
#include "platform/linux/BusSignalReader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

namespace pimsel {
namespace {

using Bytes = std::vector<unsigned char>;

// Takes over the message and releases it, so callers must not use it afterwards. The serial has to
// be set before serialising because it is part of the bytes, and D-Bus does not allow 0. The
// buffer GLib returns is copied and then freed with g_free.
Bytes blob(GDBusMessage* message, guint32 serial) {
  g_dbus_message_set_serial(message, serial);
  gsize size = 0;
  guchar* data = g_dbus_message_to_blob(message, &size, G_DBUS_CAPABILITY_FLAGS_NONE, nullptr);
  g_object_unref(message);
  Bytes bytes(data, data + size);
  g_free(data);
  return bytes;
}

Bytes signal(const char* member, const std::string& argument, guint32 serial) {
  GDBusMessage* message = g_dbus_message_new_signal("/com/pimsel", "com.pimsel", member);
  g_dbus_message_set_body(message, g_variant_new("(s)", argument.c_str()));
  return blob(message, serial);
}

// The reply serial is what ties an answer to its call, so `to` must be the serial of the call
// being answered, while `serial` numbers this message itself.
Bytes reply(guint32 to, guint32 serial) {
  GDBusMessage* message = g_dbus_message_new();
  g_dbus_message_set_message_type(message, G_DBUS_MESSAGE_TYPE_METHOD_RETURN);
  g_dbus_message_set_reply_serial(message, to);
  return blob(message, serial);
}

Bytes errorReply(guint32 to, const char* name, guint32 serial) {
  GDBusMessage* message = g_dbus_message_new();
  g_dbus_message_set_message_type(message, G_DBUS_MESSAGE_TYPE_ERROR);
  g_dbus_message_set_reply_serial(message, to);
  g_dbus_message_set_error_name(message, name);
  return blob(message, serial);
}

Bytes text(const std::string& line) {
  return Bytes(line.begin(), line.end());
}

// The reader on one end of a socket pair and the test playing the bus on the other.
class BusSignalReaderTest : public testing::Test {
 protected:
  void SetUp() override { open(); }
  void TearDown() override { close(); }

  // Also called in the middle of a test to start over, hence the clearing of earlier results.
  void open() {
    received.clear();
    lost.reset();
    // The reader gets the first end and the test keeps the second. Both are non-blocking, since a
    // blocking read or write on this single thread would wait for a partner that cannot run.
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds), 0);
    bus = fds[1];
    reader = BusSignalReader::overSocket(
        fds[0], "the test bus", {"type='signal',interface='com.pimsel'"}, std::chrono::seconds(30),
        [this](GDBusMessage* message) {
          // The "&s" format lends a pointer into the message body without copying, so the text is
          // put into a string of our own at once.
          const char* value = nullptr;
          g_variant_get(g_dbus_message_get_body(message), "(&s)", &value);
          received.push_back(std::string(g_dbus_message_get_member(message)) + " " + value);
        },
        [this](const std::string& why) { lost = why; });
  }
  void close() {
    // The reader goes first, so that closing the bus end is not noticed by it and reported as a
    // loss.
    reader.reset();
    ::close(bus);
  }

  // Turns the main loop until nothing more is ready.
  static void settle() {
    // The FALSE makes an iteration return at once when nothing is ready, which ends the loop. The
    // limit of 100 keeps a source that is ready all the time from holding up the test.
    for (int i = 0; i < 100 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
  }

  // Sends `bytes` as the bus, letting the reader take them in as they go.
  void send(const Bytes& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      // A large message does not fit into the socket buffer in one go. A short or refused write
      // just leaves `sent` behind, and the settling below lets the reader empty the buffer before
      // the next try.
      const ssize_t n = ::send(bus, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n > 0) sent += static_cast<std::size_t>(n);
      settle();
    }
  }

  std::string takeSent() {
    std::string out;
    char chunk[4096];
    ssize_t n;
    // On this non-blocking socket an empty buffer makes recv return -1, which ends the loop as a
    // hang-up with 0 would.
    while ((n = ::recv(bus, chunk, sizeof chunk, 0)) > 0)
      out.append(chunk, chunk + n);
    return out;
  }

  // Answers the authentication and the handshake as dbus-daemon does.
  void accept() {
    settle();
    takeSent();
    send(text("OK 0123456789abcdef0123456789abcdef\r\n"));
    settle();
    takeSent();
    // The reader's Hello carries serial 1 and its one AddMatch serial 2, so these two replies
    // complete the handshake.
    Bytes answers = reply(1, 1);
    const Bytes second = reply(2, 2);
    answers.insert(answers.end(), second.begin(), second.end());
    send(answers);
  }

  int bus = -1;
  std::unique_ptr<BusSignalReader> reader;
  std::vector<std::string> received;
  std::optional<std::string> lost;
};

TEST_F(BusSignalReaderTest, AuthenticatesSaysHelloAndAddsItsRulesBeforeReading) {
  settle();
  const std::string greeting = takeSent();
  ASSERT_FALSE(greeting.empty());
  EXPECT_EQ(greeting[0], '\0');
  // The leading zero byte opens every D-Bus authentication. It is added as a string of length one
  // because a plain literal would end at the zero.
  EXPECT_TRUE(greeting.starts_with(std::string(1, '\0') + "AUTH EXTERNAL ")) << greeting;
  EXPECT_TRUE(greeting.ends_with("\r\n"));

  send(text("OK 0123456789abcdef0123456789abcdef\r\n"));
  settle();
  const std::string handshake = takeSent();
  ASSERT_TRUE(handshake.starts_with("BEGIN\r\n")) << handshake;
  std::vector<std::string> calls;
  // Seven is the length of "BEGIN\r\n". Behind it the stream changes from text lines to binary
  // messages.
  Bytes rest(handshake.begin() + 7, handshake.end());
  while (!rest.empty()) {
    // The messages follow each other without separators, so the size is read from the header at
    // the front and that many bytes are cut off after each one.
    const gssize size = g_dbus_message_bytes_needed(rest.data(), rest.size(), nullptr);
    ASSERT_GT(size, 0);
    GDBusMessage* call = g_dbus_message_new_from_blob(rest.data(), static_cast<gsize>(size),
                                                      G_DBUS_CAPABILITY_FLAGS_NONE, nullptr);
    ASSERT_NE(call, nullptr);
    std::string name = g_dbus_message_get_member(call);
    if (name == "AddMatch") {
      const char* rule = nullptr;
      g_variant_get(g_dbus_message_get_body(call), "(&s)", &rule);
      name += " " + std::string(rule);
    }
    calls.push_back(name);
    g_object_unref(call);
    rest.erase(rest.begin(), rest.begin() + size);
  }
  EXPECT_EQ(calls,
            (std::vector<std::string>{"Hello", "AddMatch type='signal',interface='com.pimsel'"}));
  // Sending the calls is not enough: the connection counts as accepted once both have been
  // answered.
  EXPECT_FALSE(reader->accepted());

  Bytes answers = reply(1, 1);
  const Bytes second = reply(2, 2);
  answers.insert(answers.end(), second.begin(), second.end());
  send(answers);
  EXPECT_TRUE(reader->accepted());
  EXPECT_FALSE(lost);
}

TEST_F(BusSignalReaderTest, DeliversSignalsInOrderHoweverTheBytesArrive) {
  accept();
  // Two in one write, then one cut in three pieces.
  Bytes both = signal("working", "s1", 3);
  const Bytes second = signal("type", "s1", 4);
  both.insert(both.end(), second.begin(), second.end());
  send(both);
  const Bytes third = signal("done", "s2", 5);
  // Five bytes are less than the 16 that D-Bus needs to work out a message's size, and 40 are past
  // that point but short of the end. The two cuts thus cover an unknown size and a known but
  // incomplete message.
  send(Bytes(third.begin(), third.begin() + 5));
  send(Bytes(third.begin() + 5, third.begin() + 40));
  EXPECT_EQ(received.size(), 2u);
  send(Bytes(third.begin() + 40, third.end()));
  EXPECT_EQ(received, (std::vector<std::string>{"working s1", "type s1", "done s2"}));
  EXPECT_FALSE(lost);
}

TEST_F(BusSignalReaderTest, ReadsPastAnOversizedSignalAndGoesOn) {
  accept();
  // The argument alone is as long as the limit, so with its header the message is over it. The
  // reader has to drop exactly that message's bytes, or it would take the start of the next one
  // from the wrong place.
  Bytes stream = signal("working", std::string(BusSignalReader::largestMessage, 'x'), 3);
  const Bytes next = signal("done", "after", 4);
  stream.insert(stream.end(), next.begin(), next.end());
  send(stream);
  EXPECT_EQ(received, std::vector<std::string>{"done after"});
  EXPECT_FALSE(lost);
  EXPECT_TRUE(reader->open());
}

TEST_F(BusSignalReaderTest, ABusThatRefusesOrBreaksIsLostWithItsReason) {
  // Tells how far the conversation has got before the bus misbehaves.
  enum class Before { nothing, authenticated, accepted };
  struct Case {
    const char* what;
    Before before;
    Bytes answer;
    bool hangUp;
    const char* reason;
  };
  // Hello is granted and the match rule refused, so the loss has to come from the second answer.
  Bytes ruleRefused = reply(1, 1);
  const Bytes refusal = errorReply(2, "org.freedesktop.DBus.Error.LimitsExceeded", 2);
  ruleRefused.insert(ruleRefused.end(), refusal.begin(), refusal.end());
  const Case cases[] = {
      {"authentication refused", Before::nothing, text("REJECTED EXTERNAL\r\n"), false,
       "the test bus refused us: REJECTED EXTERNAL"},
      {"no line but endless bytes", Before::nothing, Bytes(600, 'z'), false,
       "the test bus sent no answer we understand"},
      {"hung up before answering", Before::nothing, {}, true, "the test bus closed the connection"},
      {"a match rule refused", Before::authenticated, ruleRefused, false,
       "the test bus refused our match rules: org.freedesktop.DBus.Error.LimitsExceeded"},
      {"a malformed message", Before::accepted, Bytes(16, 0xff), false,
       "the test bus sent a malformed message"},
      {"hung up after accepting", Before::accepted, {}, true, "the test bus closed the connection"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The fixture has opened a connection already, and each case needs a fresh one because the one
    // before it ended in a loss.
    close();
    open();
    settle();
    if (c.before == Before::authenticated) {
      takeSent();
      send(text("OK 0123456789abcdef0123456789abcdef\r\n"));
    } else if (c.before == Before::accepted) {
      accept();
      ASSERT_TRUE(reader->accepted());
    }
    if (!c.answer.empty()) send(c.answer);
    // Shutting down ends the conversation but keeps the descriptor valid, so close() can still
    // close it later.
    if (c.hangUp) shutdown(bus, SHUT_RDWR);
    settle();
    EXPECT_EQ(lost.value_or("(not lost)"), c.reason);
    EXPECT_FALSE(reader->open());
    // Being accepted is remembered after the loss, which tells a connection that broke later from
    // one that was never granted.
    EXPECT_EQ(reader->accepted(), c.before == Before::accepted);
  }
}

}  // namespace
}  // namespace pimsel
