#include "app/AppDelegate.h"
#include "render/Outfit.h"

namespace pimsel {

bool AppDelegate::isNight() const {
  const int hour = m_services.clock.currentHour();
  return hour < 5 || hour > 22;
}

Look AppDelegate::look() const {
  if (forcedLook) return *forcedLook;
  Look current;
  if (isBirthdayToday()) {
    current.hat = Hat::party;
  } else if (isNight()) {
    current.hat = Hat::nightcap;
  }
  current.headphones = musicPlaying;
  current.redness = redness;
  return current;
}

ImageRef AppDelegate::dressed(const ImageRef& image) const {
  return dress(image, look());
}

void AppDelegate::stopFrameTimer() {
  if (frameTimer) m_services.loop.cancel(*frameTimer);
  frameTimer.reset();
  m_clip.reset();
  m_then = nullptr;
}

void AppDelegate::play(Clip frames, bool isInterruptible, Continuation then) {
  stopFrameTimer();
  interruptible = isInterruptible;
  // A clip started by the continuation of the one before begins where that one ended, not
  // when the late wakeup ran, so clips played back to back keep their nominal length.
  m_frameDeadline = m_clipJoinsAt.value_or(m_services.loop.monotonicNow());
  m_clip = std::make_shared<const Clip>(std::move(frames));
  m_position = 0;
  m_then = std::move(then);
  showFrame();
}

// The frame path: no allocation, logging or locking between one frame and the next. The
// clip's state lives in the delegate, so the timer's work captures only `this`.
void AppDelegate::showFrame() {
  if (m_position >= m_clip->size()) {
    lastShown = m_clips.restImage;
    button->show(dressed(m_clips.restImage));
    m_clip.reset();
    Continuation then = std::move(m_then);
    m_then = nullptr;
    // Runs inside this step, so the next clip replaces the resting picture before the
    // surface is redrawn and consecutive clips join without a gap.
    const std::optional<double> outer = m_clipJoinsAt;
    m_clipJoinsAt = m_frameDeadline;
    if (then) then();
    m_clipJoinsAt = outer;
    return;
  }
  const Frame& frame = (*m_clip)[m_position];
  lastShown = frame.image;
  button->show(dressed(frame.image));
  // Each frame is due a fixed time after the previous one was due, not after it was shown:
  // late wakeups do not add up. After a stall (a stopped process, a frozen machine) the clip
  // goes on from now instead of racing through the frames it missed.
  const double now = m_services.loop.monotonicNow();
  if (now - m_frameDeadline > maxFrameLateness) m_frameDeadline = now;
  m_frameDeadline += frame.secs;
  frameTimer = m_services.loop.runAt(m_frameDeadline, [this] {
    frameTimer.reset();
    ++m_position;
    showFrame();
  });
}

void AppDelegate::playSegments(std::span<const Segment> segments) {
  playSegmentsFrom(std::make_shared<const std::vector<Segment>>(segments.begin(), segments.end()),
                   0);
}

void AppDelegate::playSegmentsFrom(std::shared_ptr<const std::vector<Segment>> segments,
                                   std::size_t index) {
  if (index >= segments->size()) {
    forcedLook.reset();
    next();
    return;
  }
  const Segment& segment = (*segments)[index];
  forcedLook = segment.look;
  play(segment.frames, false, [this, segments, index] { playSegmentsFrom(segments, index + 1); });
}

}  // namespace pimsel
