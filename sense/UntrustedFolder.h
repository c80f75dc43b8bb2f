#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "sense/UntrustedFile.h"

namespace pimsel {

// A folder that someone else fills, opened for listing and for reading the files in it.
// Links to folders are never followed below the folder first opened, so a link loop cannot
// trap a walk, and every listing spends from a budget of entries, so a folder with a
// million of them costs no more than the budget allows.
class UntrustedFolder {
 public:
  // Opens the folder at `path`; closed when it is missing, a link or not a folder.
  explicit UntrustedFolder(const std::filesystem::path& path);
  UntrustedFolder(UntrustedFolder&& other) noexcept;
  UntrustedFolder& operator=(UntrustedFolder&& other) noexcept;
  UntrustedFolder(const UntrustedFolder&) = delete;
  UntrustedFolder& operator=(const UntrustedFolder&) = delete;
  ~UntrustedFolder();

  bool isOpen() const { return m_fd >= 0; }

  // The folder `name` inside this one; closed when it is missing, a link or not a folder.
  UntrustedFolder child(const std::string& name) const;

  // The names in the folder, sorted so that every walk takes the same order. Every entry
  // looked at takes one from `budget`; the listing stops when the budget is spent.
  std::vector<std::string> names(std::size_t& budget) const;

  // The regular file `name` in this folder as UTF-8 text, as `readUntrustedText` reads it
  // (a link to a regular file is followed); none also when it is larger than `limit`.
  std::optional<std::string> readText(const std::string& name,
                                      std::size_t limit = untrustedFileLimit) const;

 private:
  UntrustedFolder() = default;

  int m_fd = -1;
};

}  // namespace pimsel
