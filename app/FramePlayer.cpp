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
}

void AppDelegate::play(Clip frames, bool isInterruptible, Continuation then) {
  stopFrameTimer();
  interruptible = isInterruptible;
  step(std::make_shared<const Clip>(std::move(frames)), 0, std::move(then));
}

void AppDelegate::step(std::shared_ptr<const Clip> clip, std::size_t position, Continuation then) {
  if (position >= clip->size()) {
    lastShown = m_clips.restImage;
    button->show(dressed(m_clips.restImage));
    // Runs inside this step, so the next clip replaces the resting picture before the
    // surface is redrawn and consecutive clips join without a gap.
    if (then) then();
    return;
  }
  const Frame& frame = (*clip)[position];
  lastShown = frame.image;
  button->show(dressed(frame.image));
  frameTimer = m_services.loop.runAfter(
      frame.secs, [this, clip = std::move(clip), position, then = std::move(then)]() mutable {
        frameTimer.reset();
        step(std::move(clip), position + 1, std::move(then));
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
