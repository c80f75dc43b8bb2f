#include <array>
#include <vector>

#include "app/AppDelegate.h"
#include "clips/AgentRun.h"
#include "clips/ArmchairScene.h"
#include "clips/CandleIdle.h"
#include "clips/MicrophoneScene.h"
#include "clips/WorkClips.h"

namespace pimsel {
namespace {

// Hat, headphones, redness.
const Look plain{std::nullopt, false, 0};
const Look headphones{std::nullopt, true, 0};
const Look nightcap{Hat::nightcap, false, 0};
const Look partyHat{Hat::party, false, 0};
Look reddened(int level) {
  return Look{std::nullopt, false, level};
}

// The outfits every demo clip is worn in by the full reel, plain first.
const std::array<Look, 6> outfits{plain,    headphones,  nightcap,
                                  partyHat, reddened(3), Look{Hat::party, true, 2}};

// The television wait of the reel is fixed and short, so the scene moves on quickly.
constexpr double demoPopcornWait = 1.5;

}  // namespace

std::vector<Clip> AppDelegate::demoClips() {
  const ClipLibrary& c = m_clips;
  Random& random = m_services.random;
  // Each generator call is its own statement: the draws then happen in the order written,
  // which an expression with several calls would leave unspecified.
  std::vector<Clip> clips;
  clips.reserve(25);
  clips.push_back(c.wave);
  clips.push_back(c.laptopOut + c.typingChunk + c.laptopAway);

  Clip reading = c.readIn + readingChunk(random);
  reading = reading + readingChunk(random);
  clips.push_back(reading + c.readOut);

  clips.push_back(c.surfIn + c.surfChunk + c.surfOut);
  clips.push_back(c.buttonIn + c.buttonChunk + c.passedHop + c.buttonChunk + c.failedShrug +
                  c.buttonOut);
  clips.push_back(c.typingChunk + minisRun(c.officialImages.at(10), true) + c.typingChunk +
                  minisRun(c.officialImages.at(11), false));
  clips.push_back(c.alert);
  clips.push_back(c.questionAlert);

  Clip boom = c.boomIn + listeningChunk(random);
  boom = boom + listeningChunk(random);
  clips.push_back(boom + c.boomOut);

  clips.push_back(c.phoneIn + c.phoneChunk + c.phoneChunk + c.phoneOut);

  Clip armchair = c.chairIn + popcornChunk(c, demoPopcornWait, demoPopcornWait, random);
  armchair = armchair + c.channelChange;
  armchair = armchair + popcornChunk(c, demoPopcornWait, demoPopcornWait, random);
  clips.push_back(armchair + c.chairOut);

  clips.push_back(c.boxIn + c.boxChunk + c.boxOut);
  clips.push_back(c.musicBob);
  clips.push_back(candleIdle(random) + c.yawn + c.snooze);
  clips.push_back(c.birthdayParty);
  clips.push_back(c.slowSign);
  clips.push_back(c.stopSign);
  clips.push_back(c.resetParty);
  clips.push_back(c.blink);
  clips.push_back(c.doubleBlink);
  clips.push_back(c.lookAround);
  clips.push_back(c.think);
  clips.push_back(c.stretch);
  clips.push_back(c.cheer);
  clips.push_back(c.curlUp + c.curledSnooze + c.wake);
  return clips;
}

void AppDelegate::playDemo(bool allVariants) {
  const Clip pause{{m_clips.restImage, 1.0}};
  const std::vector<Clip> clips = demoClips();

  std::vector<Segment> segments;
  if (allVariants) {
    segments.reserve(clips.size() * outfits.size());
    for (const Clip& clip : clips)
      for (const Look& outfit : outfits)
        segments.push_back({clip + pause, outfit});
  } else {
    segments.reserve(clips.size() + 6);
    for (const Clip& clip : clips)
      segments.push_back({clip + pause, plain});
    segments.push_back(
        {m_clips.musicBob + m_clips.laptopOut + m_clips.typingChunk + m_clips.laptopAway + pause,
         headphones});
    segments.push_back(
        {candleIdle(m_services.random) + m_clips.yawn + m_clips.snooze + pause, nightcap});
    // The two slow tints run straight on, without the pause, so the reddening reads as one.
    segments.push_back({m_clips.typing * 4, reddened(1)});
    segments.push_back({m_clips.typing * 4, reddened(2)});
    segments.push_back({m_clips.typingChunk + pause, reddened(3)});
    segments.push_back({m_clips.birthdayParty + m_clips.lookAround + pause, partyHat});
  }
  playSegments(segments);
}

}  // namespace pimsel
