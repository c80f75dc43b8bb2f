/*
 * Checks that the parser turns argument lists into options, and checks the texts shown for help
 * and for unknown arguments. A table of cases compares fields of the parse result one by one, and
 * separate tests cover flags that the table leaves out. Bad input sets an error or lands in the
 * list of unknown arguments.
 */
#include <gtest/gtest.h>

#include "app/CommandLine.h"

namespace pimsel {
namespace {

// One argument list with what it must parse to. The defaults are the result of an empty list, so a
// case names only the fields that differ, and the remaining ones are checked to be untouched.
struct Case {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits or underscores.
  const char* name = "";
  std::vector<std::string> arguments = {};
  std::optional<std::string> renderPath = std::nullopt;
  bool demo = false;
  bool demoAll = false;
  SurfaceRequest surface = SurfaceRequest::automatic;
  std::optional<int> scale = std::nullopt;
  bool boxed = false;
  std::optional<std::string> signalName = std::nullopt;
  std::optional<bool> autostart = std::nullopt;
  bool error = false;
  std::vector<std::string> unknown = {};
};

class CommandLineCases : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLineCases, Parses) {
  const Case& c = GetParam();
  const CommandLine line = parseCommandLine(c.arguments);
  EXPECT_EQ(line.renderPath, c.renderPath);
  EXPECT_EQ(line.demo, c.demo);
  EXPECT_EQ(line.demoAll, c.demoAll);
  EXPECT_EQ(line.surface, c.surface);
  EXPECT_EQ(line.scale, c.scale);
  EXPECT_EQ(line.boxed, c.boxed);
  EXPECT_EQ(line.signalName, c.signalName);
  EXPECT_EQ(line.autostart, c.autostart);
  // Only whether there is an error is compared; its text is printed when the expectation fails, so
  // the wording may change freely.
  EXPECT_EQ(line.error.has_value(), c.error) << line.error.value_or("");
  EXPECT_EQ(line.unknown, c.unknown);
}

// A missing value is an error for --scale, --signal and --autostart, while --render without one is
// ignored. --render also leaves its value in play as a flag: "--render --demo" gives the path
// "--demo" and turns demo on. In the pairs of rival surfaces the later one is reported together
// with an error. A bad scale such as 0, 33 or "6x" gives an error and no scale.
INSTANTIATE_TEST_SUITE_P(
    Vocabulary, CommandLineCases,
    ::testing::Values(
        Case{.name = "nothing"},
        Case{.name = "renderWithPath",
             .arguments = {"--render", "sheet.png"},
             .renderPath = "sheet.png"},
        Case{.name = "renderLastStartsThePet", .arguments = {"--demo", "--render"}, .demo = true},
        Case{.name = "firstRenderWins",
             .arguments = {"--render", "a.png", "--render", "b.png"},
             .renderPath = "a.png"},
        Case{.name = "renderTakesTheNextArgumentWhateverItIs",
             .arguments = {"--render", "--demo"},
             .renderPath = "--demo",
             .demo = true},
        Case{.name = "demoAndDemoAll",
             .arguments = {"--demo-all", "x", "--demo"},
             .demo = true,
             .demoAll = true,
             .unknown = {"x"}},
        Case{.name = "flagsAreWholeArguments",
             .arguments = {"--demo=1", "-demo", "--DEMO", "--demos"},
             .unknown = {"--demo=1", "-demo", "--DEMO", "--demos"}},
        Case{.name = "unknownIgnoredButNamed",
             .arguments = {"--frobnicate", "--demo", "junk"},
             .demo = true,
             .unknown = {"--frobnicate", "junk"}},
        Case{.name = "valuesAreNotUnknown",
             .arguments = {"--scale", "3", "--signal", "done", "--render", "x.png", "--termnial"},
             .renderPath = "x.png",
             .scale = 3,
             .signalName = "done",
             .unknown = {"--termnial"}},
        Case{.name = "window", .arguments = {"--window"}, .surface = SurfaceRequest::window},
        Case{.name = "wayland", .arguments = {"--wayland"}, .surface = SurfaceRequest::wayland},
        Case{.name = "waylandAndWindow",
             .arguments = {"--wayland", "--window"},
             .surface = SurfaceRequest::window,
             .error = true},
        Case{.name = "terminalAnywhere",
             .arguments = {"x", "--terminal", "y"},
             .surface = SurfaceRequest::terminal,
             .unknown = {"x", "y"}},
        Case{.name = "bothSurfaces",
             .arguments = {"--window", "--terminal"},
             .surface = SurfaceRequest::terminal,
             .error = true},
        Case{.name = "scale", .arguments = {"--scale", "6"}, .scale = 6},
        Case{.name = "scaleTooBig", .arguments = {"--scale", "33"}, .error = true},
        Case{.name = "scaleZero", .arguments = {"--scale", "0"}, .error = true},
        Case{.name = "scaleNotANumber", .arguments = {"--scale", "6x"}, .error = true},
        Case{.name = "scaleMissing", .arguments = {"--scale"}, .error = true},
        Case{.name = "boxedWithScale",
             .arguments = {"--boxed", "--scale", "2"},
             .scale = 2,
             .boxed = true},
        Case{.name = "signal", .arguments = {"--signal", "working"}, .signalName = "working"},
        Case{.name = "signalMissing", .arguments = {"--signal"}, .error = true},
        Case{.name = "autostartOn", .arguments = {"--autostart", "on"}, .autostart = true},
        Case{.name = "autostartOff",
             .arguments = {"x", "--autostart", "off"},
             .autostart = false,
             .unknown = {"x"}},
        Case{.name = "autostartOther", .arguments = {"--autostart", "yes"}, .error = true},
        Case{.name = "autostartMissing", .arguments = {"--autostart"}, .error = true}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

TEST(CommandLine, ShortHelpAndQuit) {
  EXPECT_TRUE(parseCommandLine({"-h"}).help);
  EXPECT_TRUE(parseCommandLine({"--demo", "-h"}).help);
  EXPECT_TRUE(parseCommandLine({"--quit"}).quit);
  EXPECT_FALSE(parseCommandLine({"--demo"}).quit);
  EXPECT_NE(usageText().find("-h, --help"), std::string::npos);
}

TEST(CommandLine, UnknownArgumentsNoteIsOneLineNamingEach) {
  EXPECT_EQ(unknownArgumentsNote({}), "");
  // The wording follows the number: singular for one argument, plural for more.
  EXPECT_EQ(unknownArgumentsNote({"--termnial"}),
            "pimsel: ignoring an unknown argument: \"--termnial\" (see pimsel --help)");
  // The newline and the escape character each come out as a question mark, so an argument can
  // neither break the line nor control the terminal. The "[2J" after the escape is ordinary text
  // and stays.
  const std::string note = unknownArgumentsNote({"--a\nb", "x\x1b[2J"});
  EXPECT_EQ(note, "pimsel: ignoring unknown arguments: \"--a?b\" \"x?[2J\" (see pimsel --help)");
}

TEST(CommandLine, OutfitFlagsAndHelp) {
  const CommandLine line = parseCommandLine(
      {"--render", "s.png", "--birthday", "--night", "--music", "--lowbattery", "--help"});
  EXPECT_TRUE(line.birthday && line.night && line.music && line.lowBattery && line.help);
  // Help and version are separate answers: asking for the version must not set help.
  EXPECT_FALSE(parseCommandLine({"--version"}).help);
  EXPECT_TRUE(parseCommandLine({"--version"}).version);
  // Each of these options must appear in the usage text, so an option added here must be described
  // there as well.
  for (const char* option : {"--wayland", "--window", "--terminal", "--tray", "--scale", "--boxed",
                             "--demo", "--demo-all", "--render", "--signal", "--quit",
                             "--autostart", "--help", "--version", "--statusline"}) {
    EXPECT_NE(usageText().find(option), std::string::npos) << option;
  }
}

TEST(CommandLine, StatusLineTakesTheUsersCommandAsItsOneArgument) {
  const CommandLine alone = parseCommandLine({"--statusline"});
  EXPECT_TRUE(alone.statusLine);
  // Without a command the option still counts, and the missing command is no value rather than an
  // empty text.
  EXPECT_EQ(alone.statusLineCommand, std::nullopt);
  // The user's whole command is a single argument, quotes and pipe included, and comes back
  // unchanged. The "--hook" in it belongs to that command.
  const CommandLine chained = parseCommandLine({"--statusline", "echo \"$(cat | wc -c)\" --hook"});
  EXPECT_TRUE(chained.statusLine);
  EXPECT_FALSE(chained.hook) << "the user's command is no flag of the pet's";
  EXPECT_EQ(chained.statusLineCommand, "echo \"$(cat | wc -c)\" --hook");
  EXPECT_TRUE(chained.unknown.empty()) << "the user's command is no unknown argument either";
}

}  // namespace
}  // namespace pimsel
