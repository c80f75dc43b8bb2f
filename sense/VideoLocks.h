#pragma once

#include <cstdint>
#include <set>
#include <span>
#include <string_view>

#include "platform/DeviceProbes.h"

namespace pimsel {

// Whether an inhibitor's reason suggests video playback: it names video, media, playback,
// playing, a movie or mpv, in any capitals.
bool reasonSuggestsVideo(std::string_view reason);

// Whether the inhibitor belongs to a game-streaming client, whose "video" is a remote desktop
// rather than something to watch.
bool heldByMoonlight(const IdleInhibitor& inhibitor);

// Identifiers of the inhibitors that keep the display awake for a video.
std::set<std::int64_t> videoLockIds(std::span<const IdleInhibitor> inhibitors);

}  // namespace pimsel
