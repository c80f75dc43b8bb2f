#include <map>
#include <vector>

#include "app/AppDelegate.h"
#include "sense/DesktopUsage.h"
#include "sense/LimitHitNote.h"
#include "sense/LimitWarning.h"
#include "sense/LimitsFile.h"
#include "sense/UntrustedFile.h"
#include "sense/UserFolders.h"

namespace pimsel {

void AppDelegate::checkLimits() {
  const Instant now = m_services.clock.now();

  // Several windows ending together give one party.
  const auto ended = std::erase_if(upcomingResets, [now](const auto& reset) {
    return reset.second <= now;  // now is at or past the reset moment
  });
  if (ended > 0) announce("reset", m_clips.resetParty);

  checkDesktopUsage();

  const std::optional<std::string> text =
      readUntrustedText(fileIn(claudeFolder(), "pimsel-limits.json"));
  if (!text) return;
  const std::optional<std::vector<LimitEntry>> entries = parseLimitsFile(*text);
  if (!entries) return;
  for (const LimitEntry& entry : *entries) {
    // A window that has already ended is neither recorded again nor warned about.
    if (!(entry.resetsAt > now)) continue;
    // Every future window is recorded, so every window end the pet sees brings a party.
    upcomingResets[entry.key] = entry.resetsAt;
    warnIfRisen(limitWindowIdentifier(entry), entry.used);
  }
}

void AppDelegate::checkDesktopUsage() {
  const std::optional<std::string> text =
      readUntrustedText(fileIn(desktopAssistantFolder(), "plan-usage-history.json"));
  if (!text) return;
  const auto usage = latestDesktopUsage(*text);
  if (!usage) return;
  for (const auto& [key, used] : *usage) {
    const std::string window = desktopWindowIdentifier(key);
    // The history tells no reset times: a clear fall in usage means the window has reset,
    // and its warnings may show again.
    const auto last = lastDesktopUsage.find(key);
    if (last != lastDesktopUsage.end() && used < last->second - desktopResetFall) {
      announce("reset", m_clips.resetParty);
      shownLimitLevel.erase(window);
    }
    lastDesktopUsage[key] = used;
    warnIfRisen(window, used);
  }
}

void AppDelegate::warnIfRisen(const std::string& window, double used) {
  const auto shown = shownLimitLevel.find(window);
  const std::optional<int> level = risenWarningLevel(
      shown == shownLimitLevel.end() ? std::nullopt : std::optional<int>(shown->second),
      warningLevel(used));
  if (!level) return;
  shownLimitLevel[window] = *level;
  if (*level == 99) {
    announce("stop", m_clips.stopSign);
  } else {
    announce("slow", m_clips.slowSign);
  }
}

void AppDelegate::recordLimitReset() {
  const std::filesystem::path note = fileIn(claudeFolder(), "pimsel-limit-hit.json");
  const std::optional<FileStamp> stamp = fileStamp(note);
  if (limitNote && limitNote->stamp == stamp) {
    if (const auto resetsAt = resetTimeOf(limitNote->reading, m_services.clock))
      upcomingResets["limit"] = *resetsAt;
    return;
  }
  if (!stamp) {
    limitNote = LimitNoteRead{};  // no note: nothing to read
    return;
  }
  // A flood of signals while the note is read starts no second read: the one out records
  // its answer when it comes back.
  if (limitNoteBeingRead) return;
  limitNoteBeingRead = true;
  runInBackground<LimitNoteRead>(
      m_services.background,
      [note] {
        // Stamped before reading: a change during the read shows as a new version next time.
        LimitNoteRead read{fileStamp(note), {}};
        if (const auto text = readUntrustedText(note)) read.reading = readLimitHitNote(*text);
        return read;
      },
      [this, alive = std::weak_ptr<int>(m_alive)](LimitNoteRead read) {
        if (alive.expired()) return;
        limitNoteBeingRead = false;
        limitNote = std::move(read);
        if (const auto resetsAt = resetTimeOf(limitNote->reading, m_services.clock))
          upcomingResets["limit"] = *resetsAt;
      });
}

}  // namespace pimsel
