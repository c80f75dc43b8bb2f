/*
 * Checks that a file name counts as an unfinished download by its ending alone, compared with
 * case, and that one such name in a list is enough. An empty name and an empty list both give
 * false.
 */
#include "sense/PartialDownloads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pimsel {
namespace {

TEST(PartialDownloads, BrowsersEndingsMarkADownloadInProgress) {
  struct Case {
    const char* name;
    bool partial;
  };
  for (const Case& c : {
           Case{"Report.pdf.download", true},  // a folder, for Safari
           Case{"disk.iso.crdownload", true},
           Case{"video.mp4.part", true},
           Case{"notes.partial", true},
           Case{".part", true},
           Case{"video.mp4.PART", false},  // case matters
           Case{"party.txt", false},
           Case{"download", false},
           Case{"file.part.zip", false},
           Case{"", false},
       }) {
    // The quotes keep the empty name visible in a failure message.
    EXPECT_EQ(isPartialDownload(c.name), c.partial) << '"' << c.name << '"';
  }
}

TEST(PartialDownloads, AnyPartialNameAmongManyIsEnough) {
  std::vector<std::string> names = {"a.pdf", "b.PARTIAL", ".hidden"};
  EXPECT_FALSE(holdsPartialDownload(names));
  // Inserted between other names, so looking only at the first or last one would miss it.
  names.insert(names.begin() + 1, "c.zip.crdownload");
  EXPECT_TRUE(holdsPartialDownload(names));
  EXPECT_FALSE(holdsPartialDownload({}));
}

}  // namespace
}  // namespace pimsel
