#include "platform/linux/PulseAudioClients.h"

#include <algorithm>
#include <cstdio>

#include "platform/linux/ProcessInfo.h"
#include "platform/linux/PulseLibrary.h"
#include "platform/linux/StreamProgram.h"

namespace pimsel {

namespace {

// The first pause after losing the server, and the longest one.
constexpr unsigned firstRetryMs = 500;
constexpr unsigned longestRetryMs = 15000;

constexpr auto watchedFacilities = static_cast<pa_subscription_mask_t>(
    PA_SUBSCRIPTION_MASK_SINK_INPUT | PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT |
    PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_CLIENT);

std::optional<pid_t> pidIn(const PulseLibrary& pulse, const pa_proplist* properties) {
  return parseProcessId(pulse.proplistGets(properties, PA_PROP_APPLICATION_PROCESS_ID));
}

std::string property(const PulseLibrary& pulse, const pa_proplist* properties, const char* key) {
  const char* value = pulse.proplistGets(properties, key);
  return value ? value : "";
}

// What a stream or client says of its program. PipeWire puts a Flatpak app's id where the app
// cannot change it; a program may give its own.
StreamNames namesIn(const PulseLibrary& pulse, const pa_proplist* properties) {
  std::string appId = property(pulse, properties, "pipewire.access.portal.app_id");
  if (appId.empty()) appId = property(pulse, properties, PA_PROP_APPLICATION_ID);
  return StreamNames{
      .appId = std::move(appId),
      .binary = property(pulse, properties, PA_PROP_APPLICATION_PROCESS_BINARY),
      .appName = property(pulse, properties, PA_PROP_APPLICATION_NAME),
  };
}

}  // namespace

struct PulseCallbacks {
  static void onState(pa_context* context, void* data) {
    auto* self = static_cast<PulseAudioClients*>(data);
    const PulseLibrary& pulse = *self->m_pulse;
    switch (pulse.contextGetState(context)) {
      case PA_CONTEXT_READY:
        self->m_ready = true;
        self->m_retryDelayMs = 0;
        self->m_outageReported = false;
        pulse.contextSetSubscribeCallback(context, onEvent, self);
        if (pa_operation* op = pulse.contextSubscribe(context, watchedFacilities, nullptr, nullptr))
          pulse.operationUnref(op);
        self->refresh();
        break;
      case PA_CONTEXT_FAILED:
      case PA_CONTEXT_TERMINATED:
        self->lose(self->m_ready ? "lost the sound server" : "no sound server",
                   pulse.strerror(pulse.contextErrno(context)));
        break;
      default:
        break;
    }
  }

  static void onEvent(pa_context*, pa_subscription_event_type_t, std::uint32_t, void* data) {
    // Any change may add, pause or end a stream, or tell which client a stream belongs to.
    static_cast<PulseAudioClients*>(data)->refresh();
  }

  static void onSource(pa_context*, const pa_source_info* info, int eol, void* data) {
    auto* self = static_cast<PulseAudioClients*>(data);
    if (eol) return self->finishQuery();
    if (info->monitor_of_sink != PA_INVALID_INDEX) self->m_monitorSources.insert(info->index);
  }

  static void onClient(pa_context*, const pa_client_info* info, int eol, void* data) {
    auto* self = static_cast<PulseAudioClients*>(data);
    if (eol) return self->finishQuery();
    self->m_clients[info->index] = PulseAudioClients::Client{
        pidIn(*self->m_pulse, info->proplist), namesIn(*self->m_pulse, info->proplist)};
  }

  static void onSinkInput(pa_context*, const pa_sink_input_info* info, int eol, void* data) {
    auto* self = static_cast<PulseAudioClients*>(data);
    if (eol) return self->finishQuery();
    self->m_sinkInputs[info->index] = PulseAudioClients::Stream{
        info->client, PA_INVALID_INDEX, pidIn(*self->m_pulse, info->proplist),
        namesIn(*self->m_pulse, info->proplist), info->corked != 0};
  }

  static void onSourceOutput(pa_context*, const pa_source_output_info* info, int eol, void* data) {
    auto* self = static_cast<PulseAudioClients*>(data);
    if (eol) return self->finishQuery();
    self->m_sourceOutputs[info->index] =
        PulseAudioClients::Stream{info->client, info->source, pidIn(*self->m_pulse, info->proplist),
                                  namesIn(*self->m_pulse, info->proplist), info->corked != 0};
  }

  static gboolean onRetry(gpointer data) {
    auto* self = static_cast<PulseAudioClients*>(data);
    self->m_retry = 0;
    self->connect();
    return G_SOURCE_REMOVE;
  }
};

PulseAudioClients::PulseAudioClients() {
  connect();
}

PulseAudioClients::~PulseAudioClients() {
  if (m_retry) g_source_remove(m_retry);
  dropContext();
  if (m_mainloop) m_pulse->glibMainloopFree(m_mainloop);
}

void PulseAudioClients::connect() {
  dropContext();
  if (!soundServerMayListen()) return lose("no sound server", "no socket");
  if (!m_pulse) {
    std::string error;
    m_pulse = loadPulseLibrary(error);
    if (!m_pulse) return lose("no sound server client library", error);
    // The default context is the one the main loop runs, so every callback comes from there.
    m_mainloop = m_pulse->glibMainloopNew(nullptr);
  }
  const PulseLibrary& pulse = *m_pulse;
  pa_proplist* properties = pulse.proplistNew();
  pulse.proplistSets(properties, PA_PROP_APPLICATION_NAME, "pimsel");
  m_context =
      pulse.contextNewWithProplist(pulse.glibMainloopGetApi(m_mainloop), "pimsel", properties);
  pulse.proplistFree(properties);
  if (!m_context) return lose("no sound server", pulse.strerror(PA_ERR_INTERNAL));
  pulse.contextSetStateCallback(m_context, PulseCallbacks::onState, this);
  // Asking must never start a sound server the user does not run.
  if (pulse.contextConnect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
    lose("no sound server", pulse.strerror(pulse.contextErrno(m_context)));
}

void PulseAudioClients::dropContext() {
  m_ready = false;
  // The context's queries die with it and never answer.
  m_pending = 0;
  m_queryAgain = false;
  if (!m_context) return;
  m_pulse->contextSetStateCallback(m_context, nullptr, nullptr);
  m_pulse->contextSetSubscribeCallback(m_context, nullptr, nullptr);
  m_pulse->contextDisconnect(m_context);
  m_pulse->contextUnref(m_context);
  m_context = nullptr;
}

void PulseAudioClients::lose(const char* what, const std::string& why) {
  m_ready = false;
  m_pending = 0;
  m_queryAgain = false;
  m_recorders.clear();
  m_players.clear();
  if (!m_outageReported) {
    std::fprintf(stderr, "pimsel: %s (%s); microphone and sound go unnoticed until it is back\n",
                 what, why.c_str());
    m_outageReported = true;
  }
  scheduleReconnect();
}

void PulseAudioClients::scheduleReconnect() {
  if (m_retry) return;
  m_retryDelayMs =
      m_retryDelayMs == 0 ? firstRetryMs : std::min(m_retryDelayMs * 2, longestRetryMs);
  m_retry = g_timeout_add(m_retryDelayMs, PulseCallbacks::onRetry, this);
}

void PulseAudioClients::refresh() {
  if (!m_ready) return;
  if (m_pending > 0) {
    // A burst of events needs one more query after the running one, not one each.
    m_queryAgain = true;
    return;
  }
  m_queryAgain = false;
  m_monitorSources.clear();
  m_clients.clear();
  m_sinkInputs.clear();
  m_sourceOutputs.clear();
  // The server answers in order, so streams arrive after the sources and clients they use.
  pa_operation* queries[] = {
      m_pulse->contextGetSourceInfoList(m_context, PulseCallbacks::onSource, this),
      m_pulse->contextGetClientInfoList(m_context, PulseCallbacks::onClient, this),
      m_pulse->contextGetSinkInputInfoList(m_context, PulseCallbacks::onSinkInput, this),
      m_pulse->contextGetSourceOutputInfoList(m_context, PulseCallbacks::onSourceOutput, this),
  };
  for (pa_operation* query : queries) {
    if (!query) continue;
    ++m_pending;
    m_pulse->operationUnref(query);
  }
}

void PulseAudioClients::finishQuery() {
  if (m_pending == 0 || --m_pending > 0) return;
  m_players.clear();
  for (const auto& [index, stream] : m_sinkInputs) {
    if (stream.paused) continue;
    if (auto path = pathOf(stream)) m_players.push_back(std::move(*path));
  }
  m_recorders.clear();
  for (const auto& [index, stream] : m_sourceOutputs) {
    // Recording what an output plays is a visualiser or a screen recorder, not a microphone.
    if (stream.paused || m_monitorSources.contains(stream.source)) continue;
    if (auto path = pathOf(stream)) m_recorders.push_back(std::move(*path));
  }
  if (m_queryAgain) refresh();
}

std::optional<std::string> PulseAudioClients::pathOf(const Stream& stream) const {
  std::optional<pid_t> pid = stream.pid;
  StreamNames names = stream.names;
  // Native PipeWire streams name their process only on their client.
  const auto client = m_clients.find(stream.client);
  if (client != m_clients.end()) {
    if (!pid) pid = client->second.pid;
    names = names.completedBy(client->second.names);
  }
  if (pid) {
    std::optional<std::string> path = executablePathOf(*pid);
    if (path && processRunsBinary(*path, processNameOf(*pid), names.binary)) return path;
  }
  // A sandboxed app's process id is one of its own namespace: the host sees some other
  // process there, or none. The stream's own words must do.
  return sandboxedProgramName(names);
}

}  // namespace pimsel
