/*
 * Gives each test a fresh AppDelegate built over fakes that the test can set and inspect directly.
 * SetUp prepares an empty state folder and then builds the delegate; TearDown takes both away
 * again, while the clip library is shared by all tests in the process.
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/AppDelegate.h"
#include "clips/ClipLibrary.h"
#include "tests/support/FakeAssistant.h"
#include "tests/support/FakeBackgroundWork.h"
#include "tests/support/FakeDeviceProbes.h"
#include "tests/support/FakeSystemEvents.h"
#include "tests/support/RecordingSurface.h"
#include "tests/support/ScriptedRandom.h"
#include "tests/support/VirtualTime.h"

namespace pimsel::testing {

// The state owner wired to test doubles, on virtual time, logging into a private folder.
class AppFixture : public ::testing::Test {
 protected:
  static const ClipLibrary& clips() {
    // Built on the first call and then reused; being const, it cannot carry changes from one test
    // to the next.
    static const ClipLibrary library = buildClipLibrary();
    return library;
  }

  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's folders.
    m_stateHome = std::filesystem::temp_directory_path() /
                  ("pimsel-app-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears leftovers under the same name, before the delegate exists.
    std::filesystem::remove_all(m_stateHome);
    ::setenv("XDG_STATE_HOME", m_stateHome.c_str(), 1);
    delegate = std::make_unique<AppDelegate>(
        clips(), PlatformServices{time, time, random, surface, events, accessibility, assistant,
                                  idle, probes, background});
  }

  void TearDown() override {
    // Destroyed while the fakes it was given are still alive, and before its folder goes.
    delegate.reset();
    std::filesystem::remove_all(m_stateHome);
  }

  std::filesystem::path logFile() const { return m_stateHome / "pimsel" / "Pimsel.log"; }

  VirtualTime time;
  ScriptedRandom random;
  RecordingSurface surface;
  FakeSystemEvents events;
  InMemoryAccessibility accessibility;
  FakeAssistantControl assistant;
  FakeIdleMonitor idle;
  FakeDeviceProbes probes;
  FakeBackgroundWork background;
  std::unique_ptr<AppDelegate> delegate;

 private:
  std::filesystem::path m_stateHome;
};

}  // namespace pimsel::testing
