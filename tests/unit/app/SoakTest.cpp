#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/AppDelegate.h"
#include "app/SharedConstants.h"
#include "clips/ActivityClips.h"
#include "clips/AgentRun.h"
#include "clips/ArmchairScene.h"
#include "clips/CandleIdle.h"
#include "clips/ClipLibrary.h"
#include "clips/MicrophoneScene.h"
#include "sense/PartialDownloads.h"
#include "sense/SoundFilters.h"
#include "sense/VideoLocks.h"
#include "tests/support/FakeAssistant.h"
#include "tests/support/FakeBackgroundWork.h"
#include "tests/support/FakeDeviceProbes.h"
#include "tests/support/FakeSystemEvents.h"
#include "tests/support/SeededRandom.h"
#include "tests/support/VirtualTime.h"

namespace pimsel {
namespace {

using testing::axAdopt;
using testing::axButton;
using testing::axGroup;
using testing::axNode;
using testing::axWindow;
using testing::FakeAssistantControl;
using testing::FakeBackgroundWork;
using testing::FakeDeviceProbes;
using testing::FakeElementRef;
using testing::FakeSystemEvents;
using testing::InMemoryAccessibility;
using testing::SeededRandom;
using testing::VirtualTime;

constexpr double day = 24 * 3600;
constexpr double week = 7 * day;
// Invariants are checked after every event and at least this often in between.
constexpr double checkEvery = 60;
// The timers' periods, and the slack allowed on comparisons of instants near 1.7e9.
constexpr double probePeriod = 1.5;
constexpr double limitsPeriod = 15;
constexpr double slack = 1e-3;
// An activity other than typing lasts this long without a fresh activity signal.
constexpr double activityLapse = 6;
// A queued trip or announcement waits only for the clip on screen, a locked screen or an
// alert; this is far longer than any clip.
constexpr double drainWithin = 600;
// A dictation's delay and all its retries are over within this time of the double tap.
constexpr double dictationSpan = 3;
// The birthday sources are searched at most once an hour, so this many results a day, plus
// the start line, plus at most one entry per press (tucking away or a dictation report).
const int searchesPerDay = static_cast<int>(std::ceil(day / 3600)) + 1;
// The longest entry the script's assistant can cause: the dump of its small window.
constexpr std::uintmax_t longestEntry = 1024;

constexpr int claudePid = 7;
const std::string spotify = "/opt/spotify/spotify";
const std::string zoom = "/usr/bin/zoom";
const std::string claudeOpt = "/opt/Claude/claude";
const std::string claudeApp = "/home/u/Claude.app/Contents/MacOS/Claude";

std::set<const Image*> imagesOf(std::initializer_list<const Clip*> clips) {
  std::set<const Image*> images;
  for (const Clip* clip : clips) {
    for (const Frame& frame : *clip)
      images.insert(frame.image.get());
  }
  return images;
}

// Shows frames without keeping them: the last one, how many, when, and the longest time
// between two.
class CountingSurface : public Surface {
 public:
  explicit CountingSurface(const Clock& clock) : m_clock(clock) {}
  void show(const ImageRef& frame) override {
    const Instant now = m_clock.now();
    if (count > 0) longestGap = std::max(longestGap, now - lastShownAt);
    if (!frame) ++nullFrames;
    last = frame;
    lastShownAt = now;
    ++count;
  }
  void setPressHandler(std::function<void()> handler) override { m_handler = std::move(handler); }
  void press() {
    if (m_handler) m_handler();
  }

  ImageRef last;
  std::uint64_t count = 0;
  std::uint64_t nullFrames = 0;
  Instant lastShownAt = distantPast;
  double longestGap = 0;

 private:
  const Clock& m_clock;
  std::function<void()> m_handler;
};

// The pet's event loop, on virtual time, watching one rule of the frame player: a clip that
// may not be cut plays to its end, so its frame timer is only ever cancelled while the clip
// on screen may be cut.
class WatchedLoop : public EventLoop {
 public:
  explicit WatchedLoop(VirtualTime& time) : m_time(time) {}
  TimerId runAfter(double seconds, std::function<void()> work) override {
    return m_time.runAfter(seconds, std::move(work));
  }
  TimerId runEvery(double seconds, std::function<void()> work) override {
    return m_time.runEvery(seconds, std::move(work));
  }
  TimerId runAt(double deadline, std::function<void()> work) override {
    return m_time.runAt(deadline, std::move(work));
  }
  double monotonicNow() const override { return m_time.monotonicNow(); }
  void cancel(TimerId id) override {
    if (pet && pet->frameTimer == id && !pet->interruptible) ++uncuttableClipsCut;
    m_time.cancel(id);
  }

  const AppDelegate* pet = nullptr;
  int uncuttableClipsCut = 0;

 private:
  VirtualTime& m_time;
};

// Scripted probe answers that note when each repeating timer last asked: the probe tick
// always lists the idle inhibitors, the limits tick always reads the battery.
class WatchedProbes : public FakeDeviceProbes {
 public:
  explicit WatchedProbes(const Clock& clock) : m_clock(clock) {}
  std::vector<IdleInhibitor> idleInhibitors() override {
    probeTickAt = m_clock.now();
    return FakeDeviceProbes::idleInhibitors();
  }
  std::optional<int> batteryPercent() override {
    limitsTickAt = m_clock.now();
    return FakeDeviceProbes::batteryPercent();
  }

  Instant probeTickAt = distantPast;
  Instant limitsTickAt = distantPast;

 private:
  const Clock& m_clock;
};

// The user's idle time grows by itself until the next input.
class UserAtDesk : public IdleMonitor {
 public:
  explicit UserAtDesk(const Clock& clock) : lastInput(clock.now()), m_clock(clock) {}
  double userIdleSeconds() override { return m_clock.now() - lastInput; }

  Instant lastInput;

 private:
  const Clock& m_clock;
};

// The pet's own draws. It notes the highest end of every real-valued range it asks for: those
// draws are the durations the pet picks itself (resting pauses, popcorn waits, pages).
class PetRandom : public Random {
 public:
  explicit PetRandom(std::uint64_t seed) : m_seeded(seed) {}
  std::uint32_t uniform(std::uint32_t upperBound) override { return m_seeded.uniform(upperBound); }
  double uniformReal(double low, double high) override {
    highestReal = std::max(highestReal, high);
    return m_seeded.uniformReal(low, high);
  }
  double highestReal = 0;

 private:
  SeededRandom m_seeded;
};

// HOME, XDG_CONFIG_HOME and XDG_STATE_HOME in a fresh private folder while the object lives,
// so the pet reads only what the script writes and logs where the test can read it.
class PrivateHome {
 public:
  PrivateHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pimsel-soak-XXXXXX").string();
    if (::mkdtemp(pattern.data())) root = pattern;
    for (const auto& [name, sub] : variables) {
      const char* value = std::getenv(name);
      m_saved.emplace_back(value ? std::optional<std::string>(value) : std::nullopt);
      ::setenv(name, (root / sub).c_str(), 1);
    }
  }
  PrivateHome(const PrivateHome&) = delete;
  PrivateHome& operator=(const PrivateHome&) = delete;
  ~PrivateHome() {
    for (std::size_t i = 0; i < variables.size(); ++i) {
      if (m_saved[i]) {
        ::setenv(variables[i].first, m_saved[i]->c_str(), 1);
      } else {
        ::unsetenv(variables[i].first);
      }
    }
    std::error_code ignored;
    if (!root.empty()) std::filesystem::remove_all(root, ignored);
  }

  void write(const std::filesystem::path& relative, const std::string& text) const {
    std::filesystem::create_directories((root / relative).parent_path());
    std::ofstream(root / relative, std::ios::trunc) << text;
  }
  std::filesystem::path logFile() const { return root / "state" / "pimsel" / "Pimsel.log"; }

  std::filesystem::path root;

 private:
  static constexpr std::array<std::pair<const char*, const char*>, 3> variables = {
      {{"HOME", ""}, {"XDG_CONFIG_HOME", "config"}, {"XDG_STATE_HOME", "state"}}};
  std::vector<std::optional<std::string>> m_saved;
};

std::optional<std::uint64_t> parseSeed(std::string_view text) {
  std::uint64_t seed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return seed;
}

constexpr std::array<std::uint64_t, 2> defaultSeeds = {20250609, 4177};

// The real state owner for one virtual week, driven by a seeded script of outside events.
class SoakTest : public ::testing::TestWithParam<std::uint64_t> {
 protected:
  static const ClipLibrary& clips() {
    static const ClipLibrary library = buildClipLibrary();
    return library;
  }

  void SetUp() override {
    seed = GetParam();
    // PIMSEL_SOAK_SEED replays one run, in place of the default seeds.
    if (const char* replay = std::getenv("PIMSEL_SOAK_SEED")) {
      if (GetParam() != defaultSeeds.front()) GTEST_SKIP() << "replaying a single seed";
      const std::optional<std::uint64_t> replayed = parseSeed(replay);
      ASSERT_TRUE(replayed) << "PIMSEL_SOAK_SEED is not a whole number: " << replay;
      seed = *replayed;
    }
    ASSERT_FALSE(home.root.empty()) << "no private folder";
    m_random = std::make_unique<PetRandom>(seed);
    m_script = std::make_unique<SeededRandom>(seed ^ 0x5eed5eed5eed5eedULL);

    // A Monday morning; the birthday falls on the Thursday, and a limit hit says when it ends.
    time.setLocalTime({2025, 6, 9, 8, 0, 0});
    desk.lastInput = time.now();
    m_weekReset = std::floor(time.now() + 5 * day);
    home.write(".claude/pimsel-birthday.txt", "2025-06-12\n");
    home.write(".claude/pimsel-limit-hit.json", R"({"error":"Limit reached. Resets in 1h 30m"})");
    buildAssistantTrees();

    delegate = std::make_unique<AppDelegate>(
        clips(), PlatformServices{loop, time, *m_random, surface, events, accessibility, assistant,
                                  desk, probes, background});
    loop.pet = delegate.get();
    m_sleeping = imagesOf({&clips().curlUp, &clips().curledSnooze, &clips().snooze});
    m_curled = imagesOf({&clips().curledSnooze});
    m_alert = imagesOf({&clips().alert});
    m_question = imagesOf({&clips().questionAlert});
    measureTheLibrary();
  }

  void TearDown() override {
    loop.pet = nullptr;
    delegate.reset();
  }

  // ---- The run ----

  void runWeek() {
    const Instant start = time.now();
    const Instant end = start + week;
    m_nextDay = start + day;
    m_lastClear = m_lastBlocked = start;
    // The probe timer's first tick comes 1.5 s after start-up.
    probes.probeTickAt = start;
    delegate->applicationDidFinishLaunching({});
    check("start-up");

    bool working = false;
    Instant phaseEnd = start;
    Instant nextEvent = start;
    while (time.now() < end && !HasFailure()) {
      // The end of something an earlier event started may come first.
      if (!m_followUps.empty() && m_followUps.begin()->first <= std::min(nextEvent, end)) {
        auto followUp = m_followUps.extract(m_followUps.begin());
        passTime(followUp.key() - time.now());
        if (HasFailure()) break;
        followUp.mapped().run();
        note(followUp.mapped().what);
        time.runDue();
        check("after the follow-up");
        continue;
      }
      passTime(std::min(nextEvent, end) - time.now());
      if (HasFailure() || time.now() >= end) break;
      if (time.now() >= phaseEnd) {
        if (working && chance(0.8)) note(postSignal(std::string(notifyPrefix) + "done"));
        working = !working;
        // Sessions with the assistant of minutes to hours, between breaks up to a night long.
        phaseEnd = time.now() +
                   (working ? logUniform(10 * 60, 2.5 * 3600) : logUniform(15 * 60, 10 * 3600));
      }
      note(happen(working));
      time.runDue();
      check("after the event");
      // Seconds apart while the user works with the assistant, up to hours apart otherwise.
      nextEvent = time.now() + (working ? logUniform(0.5, 120) : logUniform(5, 3 * 3600));
    }
    if (HasFailure()) return;
    checkLogGrowth();
    ::testing::Test::RecordProperty("frames", std::to_string(surface.count));
    ::testing::Test::RecordProperty("events", std::to_string(m_events));
    // A script that no longer reaches a scene would check nothing about it.
    SCOPED_TRACE(context("end of the week"));
    for (const auto& [scene, checks] : m_visited)
      EXPECT_GT(checks, 0) << "the week never found the pet in this scene: " << scene;
  }

  // Lets time run, checking regularly, and the log's growth once a day.
  void passTime(double seconds) {
    const Instant until = time.now() + seconds;
    while (time.now() < until && !HasFailure()) {
      time.advance(std::min(checkEvery, until - time.now()));
      check("between events");
      if (time.now() >= m_nextDay) {
        checkLogGrowth();
        m_nextDay += day;
      }
    }
  }

  std::string happen(bool working) {
    ++m_events;
    struct Kind {
      int inWork;
      int otherwise;
      std::string (SoakTest::*run)(bool working);
    };
    static const std::vector<Kind> kinds = {
        {40, 3, &SoakTest::hookSignal},
        {25, 4, &SoakTest::userInput},
        {4, 2, &SoakTest::presses},
        {1, 3, &SoakTest::lockOrUnlock},
        {1, 2, &SoakTest::wake},
        {2, 4, &SoakTest::changeSound},
        {2, 3, &SoakTest::changeMicrophone},
        {2, 4, &SoakTest::changeVideo},
        {2, 3, &SoakTest::changeDownloads},
        {1, 2, &SoakTest::changeBattery},
        {2, 2, &SoakTest::changeAssistant},
        {1, 1, &SoakTest::rewriteLimits},
    };
    return (this->*weighted(kinds, working).run)(working);
  }

  // ---- One helper per kind of event ----

  // From the anonymous session, or from one of two sessions whose hooks carry a moment up to
  // 3 s old (processes that overtook each other) and one of a few tool use ids.
  std::string postSignal(const std::string& fullName) {
    const std::uint32_t from = m_script->uniform(3);
    if (from == 0) {
      events.post(fullName);
      return "signal \"" + fullName + "\"";
    }
    const HookSignalOrigin origin{"s" + std::to_string(from),
                                  time.now() - m_script->uniformReal(0, 3),
                                  "toolu_" + std::to_string(m_script->uniform(3)), std::nullopt};
    events.post(fullName, origin);
    return "signal \"" + fullName + "\" from " + origin.session + " " + origin.toolUseId;
  }

  // While the user works, mostly work; otherwise any name; now and then a stranger, and now
  // and then a burst.
  std::string hookSignal(bool working) {
    struct Signal {
      std::string fullName;
      int inWork;
      int otherwise;
    };
    static const std::vector<Signal> signals = [] {
      const std::vector<Signal> named = {
          {"working", 6, 1},  {"type", 8, 1},   {"read", 5, 1},       {"surf", 3, 1},
          {"command", 5, 1},  {"passed", 3, 1}, {"failed", 2, 1},     {"attention", 2, 1},
          {"question", 1, 1}, {"agents", 2, 1}, {"agentsback", 2, 1}, {"done", 2, 1},
          {"limit", 1, 1},    {"bogus", 1, 1},  {"WORKING", 0, 1},    {"type ", 0, 1}};
      std::vector<Signal> all;
      for (const Signal& signal : named)
        all.push_back(
            {std::string(notifyPrefix) + signal.fullName, signal.inWork, signal.otherwise});
      // Names the desktop should never deliver, cut by length all the same.
      for (const char* odd : {"", "com.pimsel", "com.pimsel.", "org.other.working"})
        all.push_back({odd, 0, 1});
      return all;
    }();
    // Several hooks may fire within one turn of the loop.
    const std::uint32_t burst = chance(0.15) ? 2 + m_script->uniform(5) : 1;
    std::string description;
    for (std::uint32_t i = 0; i < burst; ++i)
      description += (i ? ", " : "") + postSignal(weighted(signals, working).fullName);
    return description;
  }

  std::string userInput(bool) {
    desk.lastInput = time.now();
    return "user input";
  }

  // One press, a double tap, two slow presses, or three quick ones.
  std::string presses(bool) {
    static const std::vector<std::vector<double>> patterns = {{0},       {0, 0.05}, {0, 0.28},
                                                              {0, 0.32}, {0, 0.8},  {0, 0.1, 0.1}};
    const std::vector<double>& pattern = pick(patterns);
    std::string description = "presses";
    for (double wait : pattern) {
      time.advance(wait);
      press();
      description += " +" + std::to_string(wait);
    }
    return description;
  }

  void press() {
    // A press while a single tap waits makes a double tap, which starts a dictation.
    if (delegate->pendingTap) m_dictations.push_back(time.now());
    desk.lastInput = time.now();
    ++m_pressesToday;
    surface.press();
  }

  // The user locks the screen when leaving and is back minutes or hours later; the desktop
  // sometimes says the same thing twice.
  std::string lockOrUnlock(bool) {
    const bool locked = chance(0.85) ? !delegate->screenLocked : delegate->screenLocked;
    events.lock(locked);
    if (locked) later(logUniform(60, 10 * 3600), "unlock", [this] { events.lock(false); });
    return locked ? "lock" : "unlock";
  }

  std::string wake(bool) {
    events.wake();
    if (chance(0.5)) events.wake();  // the machine and its screens wake together
    return "wake";
  }

  // Music, calls, dictations, videos and downloads end after a while, as they do.
  std::string changeSound(bool) {
    static const std::vector<std::vector<std::string>> choices = {
        {}, {spotify}, {"/usr/bin/pimsel"}, {claudeApp}, {spotify, spotify}, {claudeOpt, spotify}};
    probes.players = pick(choices);
    if (std::ranges::count(probes.players, spotify) > 0)
      later(logUniform(60, 2 * 3600), "the music stops",
            [this] { std::erase(probes.players, spotify); });
    return "players: " + joined(probes.players);
  }

  std::string changeMicrophone(bool) {
    static const std::vector<std::vector<std::string>> choices = {{},
                                                                  {zoom},
                                                                  {claudeOpt},
                                                                  {claudeApp},
                                                                  {"/usr/bin/pimsel"},
                                                                  {claudeApp, zoom},
                                                                  {"/x/Pimsel.app/p"}};
    probes.recorders = pick(choices);
    if (std::ranges::count(probes.recorders, zoom) > 0)
      later(logUniform(30, 3600), "the call ends", [this] { std::erase(probes.recorders, zoom); });
    if (claudeIsRecording(probes)) {
      later(between(5, 90), "the assistant stops listening", [this] {
        std::erase(probes.recorders, claudeApp);
        std::erase(probes.recorders, claudeOpt);
      });
    }
    return "recorders: " + joined(probes.recorders);
  }

  std::string changeVideo(bool) {
    // The same video again, or a new one with a new id.
    const std::int64_t id = chance(0.3) ? m_videoId : ++m_videoId;
    const IdleInhibitor video{id, true, "Playing video", "Firefox", "firefox"};
    const std::vector<std::vector<IdleInhibitor>> choices = {
        {},
        {video},
        {video, {1, true, "Downloading updates", "packagekit", "packagekitd"}},
        {{id, false, "Playing media", "mpv", "mpv"}},               // the display may sleep
        {{id, true, "Streaming video", "Moonlight", "moonlight"}},  // a remote desktop
        {{id, true, "Presentation", "impress", "soffice"}},         // no video
    };
    probes.inhibitors = pick(choices);
    if (!videoLockIds(probes.inhibitors).empty())
      later(logUniform(60, 2 * 3600), "the video ends", [this] { probes.inhibitors.clear(); });
    return "inhibitors: " + std::to_string(probes.inhibitors.size()) + ", id " + std::to_string(id);
  }

  std::string changeDownloads(bool) {
    static const std::vector<std::vector<std::string>> choices = {
        {},           {"film.part"}, {"setup.crdownload"},      {"doc.download"},
        {".partial"}, {"a.zip"},     {"done.zip", "notes.PART"}};
    probes.installer = chance(0.1);
    probes.downloads = pick(choices);
    if (probes.installer || holdsPartialDownload(probes.downloads)) {
      later(logUniform(5, 20 * 60), "the download completes", [this] {
        probes.installer = false;
        probes.downloads = {"film.mkv"};
      });
    }
    return "downloads: " + joined(probes.downloads) + (probes.installer ? " + installer" : "");
  }

  std::string changeBattery(bool) {
    if (chance(0.15)) {
      probes.battery.reset();
      return "no battery";
    }
    probes.battery = static_cast<int>(m_script->uniform(101));
    return "battery " + std::to_string(*probes.battery) + "%";
  }

  // The assistant: not installed, not running, or running with or without a microphone
  // button, with or without access to its interface, in front or not.
  std::string changeAssistant(bool) {
    const std::uint32_t variant = m_script->uniform(5);
    assistant.location =
        variant == 0 ? std::nullopt : std::optional<std::string>("/apps/claude.desktop");
    assistant.pid = variant <= 1 ? std::nullopt : std::optional<int>(claudePid);
    accessibility.trusted = variant != 4;
    accessibility.applications[claudePid] = variant == 2 ? m_withMic : m_withoutMic;
    assistant.frontmost = variant > 1 && chance(0.5);
    return "assistant variant " + std::to_string(variant);
  }

  std::string rewriteLimits(bool) {
    if (chance(0.1)) {
      home.write(".claude/pimsel-limits.json", chance(0.5) ? "{\"five_hour\":" : "");
      return "limits file broken";
    }
    static const std::vector<double> used = {10, 60, 89.9, 90, 95, 99, 99.5, 100, 120};
    // Mostly the same window filling up; sometimes a new one.
    if (m_fiveHourReset <= time.now() || chance(0.3))
      m_fiveHourReset = std::floor(time.now() + between(600, 5 * 3600));
    const double fiveHour = pick(used);
    home.write(".claude/pimsel-limits.json",
               "{\"five_hour\":{\"used\":" + std::to_string(fiveHour) +
                   ",\"resets_at\":" + std::to_string(static_cast<std::int64_t>(m_fiveHourReset)) +
                   "},\"seven_day\":{\"used\":" + std::to_string(pick(used)) + ",\"resets_at\":" +
                   std::to_string(static_cast<std::int64_t>(m_weekReset)) + "}}");
    return "limits " + std::to_string(fiveHour) + "%";
  }

  // ---- The invariants ----

  void check(std::string_view where) {
    SCOPED_TRACE(context(where));
    AppDelegate& d = *delegate;
    const Instant now = time.now();

    // It never stops animating: a frame is on screen and the next one is due in time.
    ASSERT_TRUE(d.frameTimer.has_value()) << "no frame timer";
    EXPECT_TRUE(time.isPending(*d.frameTimer)) << "the frame timer will never fire";
    EXPECT_NE(surface.last, nullptr);
    EXPECT_EQ(surface.nullFrames, 0u);
    const double longest = std::max(m_longestFrame, m_random->highestReal);
    EXPECT_LE(now - surface.lastShownAt, longest + slack) << "frame stuck on screen";
    EXPECT_LE(surface.longestGap, longest + slack) << "a frame stayed longer than any clip holds";
    EXPECT_EQ(loop.uncuttableClipsCut, 0) << "a clip that may not be cut was cut short";

    // Both repeating timers keep running, and nothing else piles up.
    EXPECT_LE(now - probes.probeTickAt, probePeriod + slack) << "the probe timer stopped";
    EXPECT_LE(now - probes.limitsTickAt, limitsPeriod + slack) << "the limits timer stopped";
    while (!m_dictations.empty() && now - m_dictations.front() > dictationSpan)
      m_dictations.pop_front();
    EXPECT_TRUE(!d.pendingTap || time.isPending(*d.pendingTap));
    const std::size_t allowedTimers = 3 + (d.pendingTap ? 1 : 0) + m_dictations.size();
    EXPECT_LE(time.pendingTimers(), allowedTimers) << "timers leak";

    EXPECT_GE(d.redness, 0);
    EXPECT_LE(d.redness, 3);

    // Announcements: known names, each queued once.
    static const std::set<std::string> names = {"hello", "stop", "slow", "reset", "birthday"};
    std::set<std::string> queued;
    for (const Announcement& a : d.announcements) {
      EXPECT_TRUE(names.contains(a.name)) << a.name;
      EXPECT_TRUE(queued.insert(a.name).second) << a.name << " queued twice";
    }

    // The pet is in one place at a time, and dozes only with empty hands and a dozing clip.
    const int places = (d.held ? 1 : 0) + d.inChair + d.onBed + d.holdingBoom;
    EXPECT_LE(places, 1) << "held " << d.held.has_value() << " chair " << d.inChair << " bed "
                         << d.onBed << " boom " << d.holdingBoom;
    const Image* onScreen = d.lastShown.get();
    if (d.asleep) {
      EXPECT_EQ(places, 0);
      EXPECT_FALSE(d.carryingBox);
      EXPECT_TRUE(m_sleeping.contains(onScreen)) << "asleep, but not in a dozing clip";
    }
    // Once the clip on screen may be cut, a locked screen has the pet curled up, and an alert
    // shows as long as the attention lasts.
    if (d.interruptible && d.screenLocked) {
      EXPECT_TRUE(d.asleep);
      EXPECT_EQ(places, 0);
      EXPECT_FALSE(d.carryingBox);
      EXPECT_TRUE(m_curled.contains(onScreen)) << "locked, but not curled up";
    } else if (d.interruptible && d.needsAttention) {
      EXPECT_TRUE((d.attentionIsQuestion ? m_question : m_alert).contains(onScreen))
          << "attention, but no alert";
    }

    // Old signals lapse the next time the scheduler runs, which it does at the end of every
    // clip; the longest clip is a drawn pause before an idle move, or waking before a cheer.
    const double nextRunWithin = m_random->highestReal + 2 * m_longestClip;
    const auto age = [&](bool on, Instant since) { return on ? now - since : 0.0; };
    EXPECT_LE(age(d.claudeWorking, d.lastWorkSignal), workingTimeout + nextRunWithin)
        << "still working";
    // An activity left from earlier work lapses once the assistant works again. Only a signal
    // sets it working, and every signal is checked at the moment it is handled. A command
    // whose result has not come holds its activity.
    if (d.claudeWorking && !m_wasWorking) m_workingSince = now;
    m_wasWorking = d.claudeWorking;
    const bool awaitingResult = d.activity == Activity::command && d.commandRunning;
    if (m_wasAwaitingResult && !awaitingResult) m_holdEndedAt = now;
    m_wasAwaitingResult = awaitingResult;
    EXPECT_LE(age(d.claudeWorking && d.activity != Activity::typing && !awaitingResult,
                  std::max({d.lastActivitySignal + activityLapse, m_workingSince, m_holdEndedAt})),
              nextRunWithin)
        << "an old activity";
    EXPECT_LE(age(d.needsAttention, d.attentionSince), attentionTimeout + nextRunWithin)
        << "an old alert";
    // The alert is the sum of the sessions' own, and the table of sessions stays small.
    EXPECT_EQ(d.needsAttention, anyAsksForAttention(d.sessions));
    EXPECT_LE(d.sessions.size(), 3u);

    // What the video updater keeps agrees with itself.
    EXPECT_EQ(d.videoPlaying, !d.videoLocksSeen.empty());
    EXPECT_TRUE(!d.videoGapSince || d.videoPlaying);

    // Trips and announcements wait only for a lock or an alert to end.
    if (d.screenLocked || d.needsAttention) m_lastBlocked = now;
    if (d.agentTrips.empty() && d.announcements.empty()) m_lastClear = now;
    EXPECT_LE(now - std::max(m_lastBlocked, m_lastClear), drainWithin)
        << d.agentTrips.size() << " trips and " << d.announcements.size() << " announcements wait";

    tally(d);

    // The doubles' call records would grow all week.
    assistant.calls.clear();
    accessibility.calls.clear();
  }

  // Counts the scenes the checks find the pet in, so a script that stops reaching one shows.
  void tally(const AppDelegate& d) {
    const std::pair<const char*, bool> scenes[] = {
        {"asleep", d.asleep},
        {"curled up", d.screenLocked && d.asleep},
        {"alert", d.needsAttention && !d.attentionIsQuestion},
        {"question", d.needsAttention && d.attentionIsQuestion},
        {"laptop", d.held == Activity::typing},
        {"book", d.held == Activity::reading},
        {"surfboard", d.held == Activity::surfing},
        {"button", d.held == Activity::command},
        {"armchair", d.inChair},
        {"bed", d.onBed},
        {"boom", d.holdingBoom},
        {"box", d.carryingBox},
        {"music", d.musicPlaying},
        {"red", d.redness > 0},
        {"birthday", d.isBirthdayToday()},
        {"night", d.isNight()},
        {"trips", !d.agentTrips.empty()},
        {"announcement", !d.announcements.empty()},
        {"result", d.pendingResult.has_value()},
    };
    for (const auto& [scene, now] : scenes)
      m_visited[scene] += now ? 1 : 0;
  }

  // Entries logged since the last look stay within what a day can bring.
  void checkLogGrowth() {
    SCOPED_TRACE(context("log growth"));
    std::ifstream in(home.logFile());
    int entries = 0;
    for (std::string line; std::getline(in, line);) {
      if (line.size() > 26 && line.compare(19, 7, " +0000 ") == 0) ++entries;
    }
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(home.logFile(), error);
    ASSERT_FALSE(error) << "no log";
    const int allowed = searchesPerDay + 1 + m_pressesToday;
    EXPECT_LE(entries - m_entriesSoFar, allowed);
    EXPECT_LE(bytes - m_bytesSoFar, static_cast<std::uintmax_t>(allowed) * longestEntry);
    m_entriesSoFar = entries;
    m_bytesSoFar = bytes;
    m_pressesToday = 0;
  }

  // ---- Helpers ----

  // The longest frame and the longest clip among the stored clips and the generated ones;
  // the durations the generators draw are covered by PetRandom::highestReal.
  void measureTheLibrary() {
    const ClipLibrary& c = clips();
    SeededRandom draws(seed);
    std::vector<Clip> all = {minisRun(c.restImage, true)};
    // Enough rounds for every ending the generators choose among.
    for (int round = 0; round < 16; ++round) {
      all.insert(all.end(),
                 {candleIdle(draws), listeningChunk(draws), popcornChunk(c, 0, 0, draws)});
      for (Activity a : {Activity::typing, Activity::reading, Activity::surfing, Activity::command})
        all.push_back(loopClip(c, a, draws));
    }
    for (const Clip* clip :
         {&c.blink,       &c.doubleBlink,   &c.lookAround,    &c.wave,         &c.cheer,
          &c.stretch,     &c.think,         &c.curlUp,        &c.curledSnooze, &c.yawn,
          &c.snooze,      &c.wake,          &c.laptopOut,     &c.typing,       &c.typingChunk,
          &c.laptopAway,  &c.readIn,        &c.readOut,       &c.surfIn,       &c.surfChunk,
          &c.surfOut,     &c.buttonIn,      &c.buttonChunk,   &c.buttonOut,    &c.passedHop,
          &c.failedShrug, &c.alert,         &c.questionAlert, &c.chairIn,      &c.chairOut,
          &c.munch,       &c.channelChange, &c.boomIn,        &c.boomOut,      &c.phoneIn,
          &c.phoneChunk,  &c.phoneOut,      &c.boxIn,         &c.boxChunk,     &c.boxOut,
          &c.musicBob,    &c.slowSign,      &c.stopSign,      &c.resetParty,   &c.birthdayParty})
      all.push_back(*clip);
    for (const Clip& clip : all) {
      m_longestClip = std::max(m_longestClip, totalSeconds(clip));
      for (const Frame& frame : clip)
        m_longestFrame = std::max(m_longestFrame, frame.secs);
    }
  }

  void buildAssistantTrees() {
    FakeElementRef box = axNode("AXTextArea", "Message box");
    m_withMic = axNode("AXApplication");
    FakeElementRef window = axWindow("main", true, {axGroup({box, axButton("Start dictation")})});
    m_withMic->attributes["AXWindows"] = std::vector<AxElement>{window};
    m_withMic->attributes["AXFocusedWindow"] = AxElement(window);
    axAdopt(m_withMic, {window});

    FakeElementRef lonely = axNode("AXTextArea", "Message box");
    m_withoutMic = axNode("AXApplication");
    axAdopt(m_withoutMic, {axGroup({lonely, axButton("Send")})});
    m_withoutMic->attributes["AXFocusedUIElement"] = AxElement(lonely);
  }

  void later(double seconds, std::string what, std::function<void()> end) {
    m_followUps.emplace(time.now() + seconds, FollowUp{std::move(what), std::move(end)});
  }
  bool chance(double p) { return m_script->uniformReal(0, 1) < p; }
  double between(double low, double high) { return m_script->uniformReal(low, high); }
  double logUniform(double low, double high) {
    return std::exp(between(std::log(low), std::log(high)));
  }
  // One of `items`, by its weight in a work session or out of one.
  template <typename T>
  const T& weighted(const std::vector<T>& items, bool working) {
    int total = 0;
    for (const T& item : items)
      total += working ? item.inWork : item.otherwise;
    int r = static_cast<int>(m_script->uniform(static_cast<std::uint32_t>(total)));
    for (const T& item : items) {
      r -= working ? item.inWork : item.otherwise;
      if (r < 0) return item;
    }
    return items.back();
  }
  template <typename T>
  const T& pick(const std::vector<T>& items) {
    return items[m_script->uniform(static_cast<std::uint32_t>(items.size()))];
  }
  static std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items)
      text += (text.empty() ? "" : ", ") + item;
    return text.empty() ? "none" : text;
  }

  void note(std::string event) {
    const LocalTime t = time.localTime(time.now());
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d-%02d %02d:%02d:%02d ", t.month, t.day, t.hour,
                  t.minute, t.second);
    m_recent.push_back(stamp + std::move(event));
    if (m_recent.size() > 8) m_recent.pop_front();
  }

  std::string context(std::string_view where) const {
    std::ostringstream text;
    const LocalTime t = time.localTime(time.now());
    text << "seed " << seed << " (replay with PIMSEL_SOAK_SEED=" << seed << "), " << where << " at "
         << t.year << "-" << t.month << "-" << t.day << " " << t.hour << ":" << t.minute << ":"
         << t.second << " local; last events:";
    for (const std::string& event : m_recent)
      text << "\n  " << event;
    return text.str();
  }

  std::uint64_t seed = 0;
  PrivateHome home;
  VirtualTime time{1'750'000'000.0, 2 * 3600};
  WatchedLoop loop{time};
  CountingSurface surface{time};
  FakeSystemEvents events;
  InMemoryAccessibility accessibility;
  FakeAssistantControl assistant;
  UserAtDesk desk{time};
  WatchedProbes probes{time};
  FakeBackgroundWork background;
  std::unique_ptr<AppDelegate> delegate;

 private:
  std::unique_ptr<PetRandom> m_random;
  std::unique_ptr<SeededRandom> m_script;
  FakeElementRef m_withMic;
  FakeElementRef m_withoutMic;
  std::set<const Image*> m_sleeping, m_curled, m_alert, m_question;
  double m_longestFrame = 0;
  double m_longestClip = 0;
  std::deque<std::string> m_recent;
  struct FollowUp {
    std::string what;
    std::function<void()> run;
  };
  std::multimap<Instant, FollowUp> m_followUps;
  std::deque<Instant> m_dictations;  // double taps whose dictation may still be running
  Instant m_nextDay = 0;
  Instant m_lastBlocked = 0;
  Instant m_lastClear = 0;
  bool m_wasWorking = false;
  Instant m_workingSince = 0;
  bool m_wasAwaitingResult = false;
  Instant m_holdEndedAt = 0;
  int m_pressesToday = 0;
  int m_entriesSoFar = 0;
  std::uintmax_t m_bytesSoFar = 0;
  std::int64_t m_videoId = 100;
  double m_fiveHourReset = 0;
  double m_weekReset = 0;
  std::uint64_t m_events = 0;
  std::map<std::string, int> m_visited;
};

TEST_P(SoakTest, KeepsItsInvariantsThroughAWeekOfEvents) {
  runWeek();
}

INSTANTIATE_TEST_SUITE_P(Soak, SoakTest, ::testing::ValuesIn(defaultSeeds));

}  // namespace
}  // namespace pimsel
