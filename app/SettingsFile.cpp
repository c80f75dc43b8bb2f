/*
 * Loads a JSON settings file in separate steps: reading yields the text along with the file's
 * mode, link count and real location, parsing turns that text into an ordered tree, and a last
 * check tells whether the file may be replaced. Problems come back as phrases without a subject,
 * such as "is read-only", for the caller to put a file name before. A missing file is not a
 * problem and gives a default-made result. The mode and link count gathered while reading are what
 * the replace check judges, so reading has to come first.
 */
#include "app/SettingsFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "sense/UntrustedFile.h"
#include "sense/UntrustedJson.h"

namespace pimsel {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

std::string kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "is a folder, not a file";
  if (S_ISFIFO(mode)) return "is a FIFO, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a regular file";
  if (S_ISSOCK(mode)) return "is a socket, not a regular file";
  return "is not a regular file";
}

SettingsFile refused(std::string problem) {
  SettingsFile file;
  file.state = SettingsFile::State::refused;
  file.problem = std::move(problem);
  return file;
}

// Finds the first key that an object repeats, in one pass that builds nothing but the sets of
// keys of the objects open at the moment.
class RepeatedKeyFinder : public nlohmann::json_sax<Json> {
 public:
  // Stays empty when the pass reaches the end without meeting a repeat.
  std::optional<std::string> repeated;

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override {
    m_open.emplace_back();
    return true;
  }
  // The last set belongs to the innermost open object, so {"a":{"b":1},"b":2} passes while
  // {"a":1,"a":2} stops at the second "a". Returning false ends the whole parse.
  bool key(string_t& name) override {
    if (!m_open.back().insert(name).second) {
      repeated = name;
      return false;
    }
    return true;
  }
  bool end_object() override {
    m_open.pop_back();
    return true;
  }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  std::vector<std::set<std::string>> m_open;
};

}  // namespace

SettingsFile readSettingsFile(const fs::path& path) {
  // Non-blocking so that a FIFO at the path opens at once instead of waiting for a writer;
  // links are followed, since the user may keep the file in a dotfiles folder.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // Saved at once because the lstat below may overwrite errno.
    const int openErrno = errno;
    struct stat link {};
    // ENOENT also comes from a link whose target is gone. lstat looks at the link itself, so its
    // success tells a dangling link from a path with nothing there.
    if (openErrno == ENOENT && ::lstat(path.c_str(), &link) != 0) return SettingsFile{};
    if (openErrno == ENOENT) return refused("is a link to a file that does not exist");
    if (openErrno == EACCES) return refused("cannot be read: permission denied");
    return refused(std::string("cannot be opened: ") + std::strerror(openErrno));
  }
  struct stat info {};
  SettingsFile file;
  // Asks the open descriptor, not the path, so the checks below hold for the very file that is
  // read even if the path is swapped meanwhile.
  if (::fstat(fd, &info) != 0) {
    file = refused(std::string("cannot be examined: ") + std::strerror(errno));
  } else if (!S_ISREG(info.st_mode)) {
    file = refused(kindOf(info.st_mode));
  } else if (static_cast<unsigned long long>(info.st_size) > untrustedFileLimit) {
    file = refused("is larger than " + std::to_string(untrustedFileLimit / (1024 * 1024)) +
                   " MiB, too large for a settings file");
  } else if (std::optional<std::string> text = readUntrustedOpenFile(fd)) {
    file.state = SettingsFile::State::read;
    file.text = std::move(*text);
    // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits.
    file.mode = info.st_mode & 07777;
    file.linkCount = info.st_nlink;
  } else {
    file = refused("cannot be read whole: it failed or grew while it was read");
  }
  ::close(fd);
  if (file.state != SettingsFile::State::read) return file;
  file.target = path;
  struct stat link {};
  if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return refused("is a link that cannot be followed");
    // For a link, the target is the file at its end: renaming a new file onto the link's own path
    // would replace the link instead.
    file.target = resolved;
    std::free(resolved);
  }
  return file;
}

std::optional<Json> parseSettingsText(std::string_view text, std::string& problem) {
  // Checked on the raw text, before any tree is built from it.
  if (nestsTooDeep(text)) {
    problem = "nests deeper than " + std::to_string(untrustedJsonDepth) + " levels";
    return std::nullopt;
  }
  Json settings = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (settings.is_discarded()) {
    problem = "is not valid JSON";
    return std::nullopt;
  }
  RepeatedKeyFinder finder;
  // The text has already parsed as valid, so what stops this second pass is a repeated key. The
  // first pass cannot show one, since the tree holds each key once.
  Json::sax_parse(text.begin(), text.end(), &finder, nlohmann::detail::input_format_t::json,
                  /*strict=*/true);
  if (finder.repeated) {
    // Escaped as JSON and shortened, so that the key stays one short line.
    std::string key = Json(finder.repeated->substr(0, 60)).dump();
    problem = "repeats the key " + key + " in one object, and only one of its values would be kept";
    return std::nullopt;
  }
  return settings;
}

std::optional<std::string> settingsReplaceProblem(const SettingsFile& file) {
  // None here only means nothing was read to judge; the caller must look at the state for a
  // refusal.
  if (file.state != SettingsFile::State::read) return std::nullopt;
  // Tests the owner's write bit: 0444 is reported, 0644 passes. A rename would not notice, as it
  // needs write permission on the folder only.
  if ((file.mode & S_IWUSR) == 0) return "is read-only";
  if (file.linkCount > 1)
    return "has " + std::to_string(file.linkCount) +
           " names (hard links), and writing it would split them";
  return std::nullopt;
}

}  // namespace pimsel
