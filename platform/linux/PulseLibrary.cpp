/*
 * Fills a table of function pointers from the sound server's client library at run time, and
 * judges from the environment whether a server may be there at all. One chain of symbol lookups
 * fills the table, once per process, and its outcome, good or bad, is kept for later callers. The
 * socket check uses none of the table, only the environment and the file system, so it can be
 * asked first and spare the load.
 */
#include "platform/linux/PulseLibrary.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string_view>

namespace pimsel {
namespace {

// `Function` is deduced from the table's field, so each symbol gets the type the pulse headers
// declare for it. `error` is written only on a miss.
template <typename Function>
bool find(void* library, const char* name, Function& function, std::string& error) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  if (!function) error = std::string("the sound server's library lacks ") + name;
  return function != nullptr;
}

bool isSocket(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

bool load(PulseLibrary& pulse, std::string& error) {
  // The main-loop glue links the client library itself, so one handle reaches both.
  void* library = dlopen("libpulse-mainloop-glib.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    // dlerror may return null, which must not be assigned to a string, hence the fallback text.
    const char* why = dlerror();
    error = why ? why : "cannot load libpulse-mainloop-glib.so.0";
    return false;
  }
  // The chain stops at the first function not found, so `error` names that one and the later
  // fields stay null.
  return find(library, "pa_context_connect", pulse.contextConnect, error) &&
         find(library, "pa_context_disconnect", pulse.contextDisconnect, error) &&
         find(library, "pa_context_errno", pulse.contextErrno, error) &&
         find(library, "pa_context_get_client_info_list", pulse.contextGetClientInfoList, error) &&
         find(library, "pa_context_get_sink_input_info_list", pulse.contextGetSinkInputInfoList,
              error) &&
         find(library, "pa_context_get_source_info_list", pulse.contextGetSourceInfoList, error) &&
         find(library, "pa_context_get_source_output_info_list",
              pulse.contextGetSourceOutputInfoList, error) &&
         find(library, "pa_context_get_state", pulse.contextGetState, error) &&
         find(library, "pa_context_new_with_proplist", pulse.contextNewWithProplist, error) &&
         find(library, "pa_context_set_state_callback", pulse.contextSetStateCallback, error) &&
         find(library, "pa_context_set_subscribe_callback", pulse.contextSetSubscribeCallback,
              error) &&
         find(library, "pa_context_subscribe", pulse.contextSubscribe, error) &&
         find(library, "pa_context_unref", pulse.contextUnref, error) &&
         find(library, "pa_operation_unref", pulse.operationUnref, error) &&
         find(library, "pa_proplist_free", pulse.proplistFree, error) &&
         find(library, "pa_proplist_gets", pulse.proplistGets, error) &&
         find(library, "pa_proplist_new", pulse.proplistNew, error) &&
         find(library, "pa_proplist_sets", pulse.proplistSets, error) &&
         find(library, "pa_strerror", pulse.strerror, error) &&
         find(library, "pa_glib_mainloop_free", pulse.glibMainloopFree, error) &&
         find(library, "pa_glib_mainloop_get_api", pulse.glibMainloopGetApi, error) &&
         find(library, "pa_glib_mainloop_new", pulse.glibMainloopNew, error);
}

}  // namespace

const PulseLibrary* loadPulseLibrary(std::string& error) {
  // The first two statics must precede `loaded`, whose initialiser writes to them. A failed load
  // is not tried again: later calls get null and the same text.
  static PulseLibrary pulse{};
  static std::string loadError;
  static const bool loaded = load(pulse, loadError);
  error = loadError;
  return loaded ? &pulse : nullptr;
}

bool soundServerMayListen() {
  if (const char* server = std::getenv("PULSE_SERVER"); server && *server) {
    // One local address is checked; a list, or one with a host, may be listening.
    const std::string_view address = server;
    // For example, "unix:/tmp/p" loses its first five characters and "/tmp/p" is tested, while
    // "unix:/tmp/a unix:/tmp/b" has a space and gives true untested.
    if (address.starts_with("unix:") && address.find(' ') == std::string_view::npos)
      return isSocket(std::string(address.substr(5)));
    return true;
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime && *runtime && isSocket(std::string(runtime) + "/pulse/native");
}

}  // namespace pimsel
