#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace pimsel::testing {

// A private home folder for one test: HOME and XDG_CONFIG_HOME point into it while the
// object lives, and are put back as they were afterwards.
class TemporaryHome {
 public:
  TemporaryHome()
      : m_savedHome(saved("HOME")),
        m_savedConfig(saved("XDG_CONFIG_HOME")),
        m_root(std::filesystem::temp_directory_path() /
               ("pimsel-home-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    std::filesystem::remove_all(m_root);
    std::filesystem::create_directories(m_root);
    ::setenv("HOME", m_root.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config().c_str(), 1);
  }
  TemporaryHome(const TemporaryHome&) = delete;
  TemporaryHome& operator=(const TemporaryHome&) = delete;
  ~TemporaryHome() {
    restore("HOME", m_savedHome);
    restore("XDG_CONFIG_HOME", m_savedConfig);
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
  }

  const std::filesystem::path& root() const { return m_root; }
  std::filesystem::path claude() const { return m_root / ".claude"; }
  std::filesystem::path config() const { return m_root / "config"; }

  // Writes `bytes` to the file at `path` (absolute, or relative to the home folder),
  // creating its folders.
  std::filesystem::path write(const std::filesystem::path& path, std::string_view bytes) const {
    const std::filesystem::path file = m_root / path;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
  }

 private:
  static std::optional<std::string> saved(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  }
  static void restore(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }

  std::optional<std::string> m_savedHome;
  std::optional<std::string> m_savedConfig;
  std::filesystem::path m_root;
};

}  // namespace pimsel::testing
