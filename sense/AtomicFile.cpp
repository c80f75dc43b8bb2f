/*
 * Files are written whole to a hidden temporary in the target's own folder and only then given
 * their final name, by rename() when an old file may be replaced and by link() when it must not
 * be. Both writers share one helper that leaves a complete, synced temporary or nothing, and each
 * then has to remove that temporary itself on failure.
 */
#include "sense/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pimsel {

bool makePrivateFolder(const std::filesystem::path& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  // Only a missing path is worth creating. The empty path and the root, which is its own parent,
  // end the recursion.
  if (errno != ENOENT || folder.empty() || folder == folder.parent_path()) return false;
  if (!makePrivateFolder(folder.parent_path())) return false;
  // EEXIST covers another process making the same folder between the stat() and this call.
  return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

bool writeAllBytes(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as a failure, since retrying it could loop forever.
    if (written <= 0) return false;
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

namespace {

// A new, synced file next to `target` holding `content`; its name goes to `temporary`. False
// with a reason when it cannot be made whole; nothing is left behind then.
bool writeTemporaryBeside(const std::filesystem::path& target, std::string_view content,
                          mode_t mode, std::string& temporary, std::string& error) {
  // mkostemp() fills in the six X's in place, so "notes.txt" gets a name like ".notes.txt.aB3xYz".
  // Sharing the folder matters because neither rename() nor link() works across file systems.
  temporary = target.parent_path() / ("." + target.filename().string() + ".XXXXXX");
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    error = "cannot create a file next to " + target.string() + ": " + std::strerror(errno);
    return false;
  }
  // fchmod() sets the exact mode, whatever the umask. The chain stops at the first failing step,
  // so errno still belongs to that step.
  const bool written = ::fchmod(fd, mode) == 0 && writeAllBytes(fd, content) && ::fsync(fd) == 0;
  // Kept because close() may overwrite errno.
  const int writeErrno = errno;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    error = "cannot write " + target.string() + ": " + std::strerror(written ? errno : writeErrno);
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool writeFileAtomically(const std::filesystem::path& path, std::string_view content, mode_t mode,
                         LinkAtPath link, std::string& error) {
  std::error_code problem;
  std::filesystem::path target = path;
  if (link == LinkAtPath::follow && std::filesystem::is_symlink(path, problem)) {
    // A dangling link ends here with an error, as canonical() needs an existing file.
    target = std::filesystem::canonical(path, problem);
    if (problem) {
      error = "cannot follow the link " + path.string() + ": " + problem.message();
      return false;
    }
  }
  std::string temporary;
  if (!writeTemporaryBeside(target, content, mode, temporary, error)) return false;
  // rename() replaces a link at the target itself, never the file it points to.
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    error = "cannot write " + target.string() + ": " + std::strerror(errno);
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

CreateResult createFileOnce(const std::filesystem::path& path, std::string_view content,
                            mode_t mode, std::string& error) {
  std::string temporary;
  if (!writeTemporaryBeside(path, content, mode, temporary, error)) return CreateResult::failed;
  // link() never replaces what is at the path, a planted link included.
  CreateResult result = CreateResult::created;
  if (::link(temporary.c_str(), path.c_str()) != 0) {
    // An existing file is an ordinary outcome, so `error` stays untouched.
    result = errno == EEXIST ? CreateResult::existed : CreateResult::failed;
    if (result == CreateResult::failed)
      error = "cannot create " + path.string() + ": " + std::strerror(errno);
  }
  ::unlink(temporary.c_str());
  return result;
}

}  // namespace pimsel
