#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pimsel {

// Which side of the sound server a client uses.
enum class AudioKind {
  in,   // records: the microphone
  out,  // plays: the speakers
};

// Something that keeps the display from going to sleep (or asked for other things to be held
// off), as the desktop lists it.
struct IdleInhibitor {
  // Stable while the same inhibitor stands; a new inhibitor gets a new one.
  std::int64_t id = 0;
  // It keeps the display awake, as opposed to holding off only suspend, shutdown or the like.
  bool keepsDisplayAwake = false;
  // The reason the holder gave ("Playing video").
  std::string reason;
  // The name the holder gave for itself, and the name of its process where that is known.
  std::string holder;
  std::string processName;
};

// How audioClients names a program whose process the host cannot see (an app in a Flatpak or
// Snap sandbox, whose process id is one of its own namespace): this prefix, then the names its
// stream gives, joined by '/': its sandbox app id, its binary and its application name, those
// that are given ("sandboxed:com.spotify.Client/spotify/Spotify").
inline constexpr std::string_view sandboxedProgramPrefix = "sandboxed:";

// What the computer is doing besides the assistant: who uses the microphone and the
// speakers, what keeps the display awake, downloads and installers, the battery. Each call
// answers with what is known at that moment and fails quietly: an empty list, false or none.
class DeviceProbes {
 public:
  virtual ~DeviceProbes() = default;

  // Executable paths of the programs using the sound server, in the server's order and with
  // a path once per stream: recorders of a real microphone for `in`, players for `out`. A
  // program out of the host's sight is named as `sandboxedProgramPrefix` says.
  virtual std::vector<std::string> audioClients(AudioKind kind) = 0;
  // Every idle inhibitor the desktop lists.
  virtual std::vector<IdleInhibitor> idleInhibitors() = 0;
  // Whether a package installer is running.
  virtual bool installerRunning() = 0;
  // Names of the entries of the user's download folder (one level, hidden names included);
  // a probe may leave out names that cannot be partial downloads, and holds a bounded number.
  // The view stays valid until the next call.
  virtual std::span<const std::string> downloadFolderNames() = 0;
  // Charge of the first power source that reports both its current and its full capacity.
  virtual std::optional<int> batteryPercent() = 0;

  // Substrings of an executable path that mark the assistant's own program.
  virtual std::span<const std::string_view> assistantPathMarkers() = 0;
  // Words, in lower case, that mark the assistant among the names a sandboxed program gives
  // (any of them, in any capitals, inside any of its names).
  virtual std::span<const std::string_view> assistantAppNames() = 0;
  // This program's own executable path.
  virtual const std::string& ownExecutable() = 0;
};

}  // namespace pimsel
