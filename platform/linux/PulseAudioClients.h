#pragma once

#include <glib.h>
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/linux/StreamProgram.h"

struct pa_context;
struct pa_glib_mainloop;

namespace pimsel {

struct PulseLibrary;

// The programs that play and record through the sound server (PulseAudio, or PipeWire's
// server for its clients), kept current on the default GMainContext: the lists are read
// again whenever the server reports a stream, client or source coming, changing or going, so
// asking costs nothing. It connects without blocking, never starts a server, and after losing
// one looks for it again with a growing pause. Each outage costs one line on standard error.
// The server's client library is loaded only once a server's socket is there.
class PulseAudioClients {
 public:
  PulseAudioClients();
  ~PulseAudioClients();
  PulseAudioClients(const PulseAudioClients&) = delete;
  PulseAudioClients& operator=(const PulseAudioClients&) = delete;

  // Executable paths of the programs recording from a real source (not the monitor of an
  // output), and of those playing; paused streams are left out. In the server's order, one
  // path per stream. A stream whose process id leads to no readable executable, or to one
  // that is not the binary the stream names (a sandboxed app's id is one of its own
  // namespace), is named by its own words instead (see sandboxedProgramPrefix).
  const std::vector<std::string>& recorders() const { return m_recorders; }
  const std::vector<std::string>& players() const { return m_players; }

  bool connected() const { return m_ready; }

 private:
  struct Stream {
    std::uint32_t client = 0;
    std::uint32_t source = 0;  // recorders only
    std::optional<pid_t> pid;  // from the stream itself, where it says
    StreamNames names;         // from the stream itself
    bool paused = false;
  };
  struct Client {
    std::optional<pid_t> pid;
    StreamNames names;
  };

  void connect();
  void dropContext();
  void lose(const char* what, const std::string& why);
  void scheduleReconnect();
  void refresh();
  void finishQuery();
  std::optional<std::string> pathOf(const Stream& stream) const;

  // The sound server's callbacks, which need the pulse headers.
  friend struct PulseCallbacks;

  const PulseLibrary* m_pulse = nullptr;
  pa_glib_mainloop* m_mainloop = nullptr;
  pa_context* m_context = nullptr;
  bool m_ready = false;
  guint m_retry = 0;            // GLib source of the pending reconnection
  unsigned m_retryDelayMs = 0;  // the pause before the next attempt
  bool m_outageReported = false;

  // One query of the four lists in flight, and whether another is wanted after it.
  int m_pending = 0;
  bool m_queryAgain = false;
  std::set<std::uint32_t> m_monitorSources;
  std::unordered_map<std::uint32_t, Client> m_clients;
  std::map<std::uint32_t, Stream> m_sinkInputs;
  std::map<std::uint32_t, Stream> m_sourceOutputs;

  std::vector<std::string> m_recorders;
  std::vector<std::string> m_players;
};

}  // namespace pimsel
