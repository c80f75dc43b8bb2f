/*
 * Checks how a sandboxed sound stream's program gets its name, how gaps in a stream's names are
 * filled from its client, and when a process found may pass for the stream's program.
 */
#include "platform/linux/StreamProgram.h"

#include <gtest/gtest.h>

namespace pimsel {
namespace {

TEST(StreamProgram, NamesASandboxedProgramByEveryNameItsStreamGives) {
  // The order is app id, binary, app name, and an empty one is left out together with its slash.
  EXPECT_EQ(sandboxedProgramName(
                {.appId = "com.spotify.Client", .binary = "spotify", .appName = "Spotify"}),
            "sandboxed:com.spotify.Client/spotify/Spotify");
  EXPECT_EQ(sandboxedProgramName({.appId = "", .binary = "", .appName = "Zoom"}), "sandboxed:Zoom");
  // A name may not break the list apart.
  EXPECT_EQ(sandboxedProgramName({.appId = "", .binary = "a/b", .appName = ""}), "sandboxed:a_b");
  // With no name at all there is no result, rather than a bare "sandboxed:".
  EXPECT_EQ(sandboxedProgramName({}), std::nullopt);
}

TEST(StreamProgram, AStreamsOwnNamesComeBeforeItsClients) {
  const StreamNames stream{.appId = "", .binary = "firefox", .appName = ""};
  const StreamNames client{
      .appId = "org.mozilla.firefox", .binary = "ignored", .appName = "Firefox"};
  // Each field is filled by itself: "firefox" stays because the stream gave it, and only the two
  // empty fields come from the client.
  const StreamNames both = stream.completedBy(client);
  EXPECT_EQ(both.appId, "org.mozilla.firefox");
  EXPECT_EQ(both.binary, "firefox");
  EXPECT_EQ(both.appName, "Firefox");
}

TEST(StreamProgram, TheProcessFoundMustRunTheStreamsBinary) {
  struct Case {
    const char* what;
    const char* path;
    const char* processName;
    const char* binary;
    bool runs;
  };
  // Either the path's file name or the process name may match. The latter holds at most 15 bytes,
  // so "very-long-progr" must pass for "very-long-program-name". An empty binary rules nothing
  // out.
  const Case cases[] = {
      {"the same executable", "/usr/bin/pacat", "paplay", "pacat", true},
      {"started through a link", "/usr/bin/pw-cat", "pw-record", "pw-record", true},
      {"a long name cut by the kernel", "/opt/x/bin/other", "very-long-progr",
       "very-long-program-name", true},
      {"no binary named", "/usr/bin/anything", "anything", "", true},
      {"a host process that is someone else", "/usr/lib/systemd/systemd", "systemd", "spotify",
       false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(processRunsBinary(c.path, c.processName, c.binary), c.runs) << c.what;
}

}  // namespace
}  // namespace pimsel
