/*
 * Checks how programs that play or record sound are sorted into the assistant, this program and
 * someone else. Ordinary programs are judged by path: the assistant by marker substrings, this
 * program by its exact executable path or its bundle folder. Entries that begin with "sandboxed:"
 * are judged by the names they carry. Someone else is whatever fits neither of the first two, so a
 * mistake in either check also changes that answer.
 */
#include "sense/SoundFilters.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace pimsel {
namespace {

constexpr std::array<std::string_view, 2> markers = {"/Claude.app/", "/opt/Claude/"};
constexpr std::string_view ownPath = "/usr/local/bin/pimsel";

TEST(SoundFilters, TheAssistantIsKnownByAnyMarkerInItsPath) {
  EXPECT_TRUE(isAssistantPath("/Applications/Claude.app/Contents/MacOS/Claude", markers));
  EXPECT_TRUE(isAssistantPath("/opt/Claude/claude", markers));
  // Case-sensitive substrings, not names.
  EXPECT_FALSE(isAssistantPath("/opt/claude.app/claude", markers));
  EXPECT_FALSE(isAssistantPath("/usr/bin/Claude", markers));
  EXPECT_FALSE(isAssistantPath("", markers));
}

// The executable's path must match as a whole, so "pimsel2" is not ours although it begins with
// our path.
TEST(SoundFilters, OurOwnProgramIsOurExecutableOrInsideOurBundle) {
  EXPECT_TRUE(isOwnProgramPath(ownPath, ownPath));
  EXPECT_TRUE(isOwnProgramPath("/Applications/Pimsel.app/Contents/MacOS/Pimsel", ownPath));
  EXPECT_FALSE(isOwnProgramPath("/usr/local/bin/pimsel2", ownPath));
  EXPECT_FALSE(isOwnProgramPath("/usr/bin/pimsel.app", ownPath));
  // An unknown own path matches nothing, not every empty path.
  EXPECT_FALSE(isOwnProgramPath("", ""));
}

TEST(SoundFilters, SomeoneElseIsAnyPathThatIsNeitherTheAssistantNorUs) {
  struct Case {
    std::vector<std::string> paths;
    bool someoneElse;
    bool assistant;
  };
  const std::string claude = "/home/u/Claude.app/Claude";
  const std::string us(ownPath);
  // An empty list holds neither the assistant nor someone else. The two answers are independent:
  // the list with all three kinds of program gives true for both.
  for (const Case& c : {
           Case{{}, false, false},
           Case{{claude}, false, true},
           Case{{us, "/x/Pimsel.app/y"}, false, false},
           Case{{claude, us, claude}, false, true},
           Case{{claude, us, "/usr/bin/pacat"}, true, true},
           Case{{"/usr/bin/pacat"}, true, false},
       }) {
    SCOPED_TRACE(::testing::PrintToString(c.paths));
    EXPECT_EQ(someoneElseAmong(c.paths, markers, ownPath), c.someoneElse);
    EXPECT_EQ(assistantAmong(c.paths, markers), c.assistant);
  }
}

TEST(SoundFilters, ASandboxedProgramIsKnownByTheNamesItsStreamGives) {
  // Compared without regard to case and anywhere in the entry, unlike the path markers: "CLAUDE"
  // and "claude-desktop" both fit.
  constexpr std::array<std::string_view, 1> appNames = {"claude"};
  struct Case {
    const char* program;
    bool assistant;
    bool ours;
  };
  // Our own name has to be a whole part of the entry, as in "org.example.Pimsel/pimsel", while the
  // assistant's word may be just a piece of one.
  for (const Case& c : {
           Case{"sandboxed:com.spotify.Client/spotify/Spotify", false, false},
           Case{"sandboxed:com.anthropic.Claude/electron/Claude", true, false},
           Case{"sandboxed:claude-desktop", true, false},
           Case{"sandboxed:CLAUDE", true, false},
           Case{"sandboxed:org.example.Pimsel/pimsel", false, true},
           Case{"sandboxed:Pimsel", false, true},
           // Our name inside another's is someone else.
           Case{"sandboxed:pimsel-theme-player", false, false},
           // Path markers mark paths only, names mark sandboxed programs only.
           Case{"sandboxed:Claude.app/", true, false},
           Case{"/usr/lib/claude-sounds/player", false, false},
           Case{"sandboxed:/opt/Claude/", true, false},
       }) {
    SCOPED_TRACE(c.program);
    const std::vector<std::string> programs = {c.program};
    EXPECT_EQ(isAssistantProgram(c.program, markers, appNames), c.assistant);
    EXPECT_EQ(isOwnProgramPath(c.program, ownPath), c.ours);
    // Each entry is tested as a list of one, where someone else must be exactly what is neither
    // the assistant nor ours.
    EXPECT_EQ(someoneElseAmong(programs, markers, ownPath, appNames), !c.assistant && !c.ours);
  }
  // Without words for the assistant, a sandboxed program is never the assistant.
  EXPECT_FALSE(isAssistantProgram("sandboxed:claude", markers, {}));
}

}  // namespace
}  // namespace pimsel
