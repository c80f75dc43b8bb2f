#include "platform/linux/WindowPlaceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "sense/AtomicFile.h"

namespace pimsel {
namespace {

// Far more than a well-formed file ever holds.
constexpr std::size_t largestPlaceFile = 4096;

}  // namespace

std::optional<RememberedPlace> readRememberedPlace(const std::filesystem::path& file) {
  // Non-blocking, so that a FIFO planted at the path cannot hold the pet up.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      std::size_t(info.st_size) <= largestPlaceFile) {
    text.resize(largestPlaceFile + 1);
    std::size_t filled = 0;
    while (filled < text.size()) {
      const ssize_t got = ::read(fd, text.data() + filled, text.size() - filled);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      filled += std::size_t(got);
    }
    text.resize(filled);
  }
  ::close(fd);
  if (text.size() > largestPlaceFile) return std::nullopt;
  return parseRememberedPlace(text);
}

bool writeRememberedPlace(const std::filesystem::path& file, const RememberedPlace& place,
                          std::string& error) {
  const std::filesystem::path folder = file.parent_path();
  if (!makePrivateFolder(folder)) {
    error = "cannot create the folder " + folder.string();
    return false;
  }
  // The pet's own file: a link planted at the path is replaced, never written through.
  return writeFileAtomically(file, formatRememberedPlace(place), 0600, LinkAtPath::replace, error);
}

}  // namespace pimsel
