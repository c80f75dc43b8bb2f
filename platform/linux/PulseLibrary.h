#pragma once

#include <pulse/glib-mainloop.h>
#include <pulse/pulseaudio.h>

#include <string>

namespace pimsel {

// The sound server's client library, loaded only once a server may be listening: with its
// codec libraries it is a large share of the pet's memory, and many sessions have no server.
struct PulseLibrary {
  decltype(&pa_context_connect) contextConnect;
  decltype(&pa_context_disconnect) contextDisconnect;
  decltype(&pa_context_errno) contextErrno;
  decltype(&pa_context_get_client_info_list) contextGetClientInfoList;
  decltype(&pa_context_get_sink_input_info_list) contextGetSinkInputInfoList;
  decltype(&pa_context_get_source_info_list) contextGetSourceInfoList;
  decltype(&pa_context_get_source_output_info_list) contextGetSourceOutputInfoList;
  decltype(&pa_context_get_state) contextGetState;
  decltype(&pa_context_new_with_proplist) contextNewWithProplist;
  decltype(&pa_context_set_state_callback) contextSetStateCallback;
  decltype(&pa_context_set_subscribe_callback) contextSetSubscribeCallback;
  decltype(&pa_context_subscribe) contextSubscribe;
  decltype(&pa_context_unref) contextUnref;
  decltype(&pa_operation_unref) operationUnref;
  decltype(&pa_proplist_free) proplistFree;
  decltype(&pa_proplist_gets) proplistGets;
  decltype(&pa_proplist_new) proplistNew;
  decltype(&pa_proplist_sets) proplistSets;
  decltype(&pa_strerror) strerror;
  decltype(&pa_glib_mainloop_free) glibMainloopFree;
  decltype(&pa_glib_mainloop_get_api) glibMainloopGetApi;
  decltype(&pa_glib_mainloop_new) glibMainloopNew;
};

// The library, loaded on the first call and kept for the life of the process; null, with
// `error` set, when it is not installed or lacks a function.
const PulseLibrary* loadPulseLibrary(std::string& error);

// Whether a sound server may be listening, from the address the client library would use:
// PULSE_SERVER when set (a "unix:" address only when its socket exists; any other address
// may be listening), otherwise the socket in XDG_RUNTIME_DIR. A server named only in the
// library's configuration files or on the X display is not seen.
bool soundServerMayListen();

}  // namespace pimsel
