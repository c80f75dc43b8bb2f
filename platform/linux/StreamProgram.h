#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pimsel {

// What a sound stream (or its client) says about its program, besides its process id.
struct StreamNames {
  std::string appId;    // the sandbox's app id ("com.spotify.Client"), where given
  std::string binary;   // the executable's file name, as the program saw it
  std::string appName;  // the name the program gave itself ("Spotify")

  // Each name missing here taken from `more` (a stream's own names before its client's).
  StreamNames completedBy(const StreamNames& more) const;
};

// The name audioClients gives a program the host cannot see: the prefix of the probes'
// interface, then the names the stream gives, joined by '/'; none when it gives none.
std::optional<std::string> sandboxedProgramName(const StreamNames& names);

// Whether the process found by a stream's process id runs the stream's program: its executable
// (`path`) or process name is the binary the stream names. A sandboxed app's process id is one
// of its own namespace and names some other process on the host, or none.
bool processRunsBinary(std::string_view path, std::string_view processName,
                       std::string_view binary);

}  // namespace pimsel
