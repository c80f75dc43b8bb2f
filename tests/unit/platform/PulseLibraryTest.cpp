/*
 * Checks when a sound server is judged able to listen, and that the PulseAudio client functions
 * load. The fixture lays out a socket file and a plain file in a temporary folder, and each row
 * points PULSE_SERVER and XDG_RUNTIME_DIR at them before asking. The environment belongs to the
 * whole process, so each row puts it back before the next begins.
 */
#include "platform/linux/PulseLibrary.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace pimsel {
namespace {

namespace fs = std::filesystem;

// Sets or clears an environment variable for the life of the object.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, std::optional<std::string> value) : m_name(name) {
    // Copied before the change, because setenv and unsetenv may invalidate the text getenv
    // returned.
    if (const char* old = getenv(name)) m_old = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~ScopedVariable() {
    // A variable that was unset is unset again, not left empty.
    if (m_old)
      setenv(m_name, m_old->c_str(), 1);
    else
      unsetenv(m_name);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; a literal does.
  const char* m_name;
  std::optional<std::string> m_old;
};

class SoundServerSocket : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "pimsel-pulse-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
    fs::create_directories(m_root / "pulse");
    m_listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(m_listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (m_root / "pulse" / "native").string();
    // Strictly less, which leaves room for the closing NUL copied by size() + 1.
    ASSERT_LT(path.size(), sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // bind makes the socket file, and listen is never called: the rows that expect true need the
    // file, not an answering server.
    ASSERT_EQ(bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // A plain file where a socket is expected is no server.
    std::ofstream(m_root / "plain");
  }
  void TearDown() override {
    if (m_listener >= 0) close(m_listener);
    fs::remove_all(m_root);
  }

  fs::path m_root;
  int m_listener = -1;
};

TEST_F(SoundServerSocket, AServerMayListenOnlyWhereItsAddressLeads) {
  const std::string socketPath = (m_root / "pulse" / "native").string();
  struct Case {
    std::optional<std::string> server;
    std::optional<std::string> runtime;
    bool mayListen;
  };
  // An unset or empty PULSE_SERVER falls back to pulse/native under the runtime folder. A set one
  // does not: the second row is false though that folder holds the socket. One tcp entry in a list
  // is enough for true.
  const Case cases[] = {
      {"unix:" + socketPath, std::nullopt, true},
      {"unix:" + (m_root / "missing").string(), m_root.string(), false},
      {"unix:" + (m_root / "plain").string(), std::nullopt, false},
      {"tcp:localhost:4713", std::nullopt, true},
      {"unix:" + (m_root / "missing").string() + " tcp:elsewhere", std::nullopt, true},
      {std::nullopt, m_root.string(), true},
      {"", m_root.string(), true},
      {std::nullopt, (m_root / "pulse").string(), false},
      {std::nullopt, std::nullopt, false},
  };
  for (const Case& c : cases) {
    // Both objects end with the loop body, so the old values return even for a row that fails.
    ScopedVariable server("PULSE_SERVER", c.server);
    ScopedVariable runtime("XDG_RUNTIME_DIR", c.runtime);
    EXPECT_EQ(soundServerMayListen(), c.mayListen)
        << c.server.value_or("(unset)") << " / " << c.runtime.value_or("(unset)");
  }
}

TEST(PulseLibrary, LoadsEveryFunctionTheClientUses) {
  std::string error;
  const PulseLibrary* pulse = loadPulseLibrary(error);
  ASSERT_NE(pulse, nullptr) << error;
  EXPECT_STREQ(pulse->strerror(PA_ERR_CONNECTIONREFUSED), "Connection refused");
  EXPECT_NE(pulse->glibMainloopNew, nullptr);
}

}  // namespace
}  // namespace pimsel
