/*
 * Looks up a desktop entry by a fixed list of ids, and launches an application from an entry's
 * path. The functions share no state: launching loads the entry afresh, so one deleted since the
 * lookup yields an error.
 */
#include "platform/linux/DesktopLauncher.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <array>
#include <memory>
#include <string_view>

namespace pimsel {
namespace {

// The reverse-DNS id after the assistant's bundle identifier, then the names that packages of
// its Linux builds use.
constexpr std::array<const char*, 3> desktopIds = {
    "com.anthropic.claudefordesktop.desktop",
    "claude-desktop.desktop",
    "Claude.desktop",
};

// unique_ptr skips its deleter when null, so g_object_unref never receives a null pointer.
struct Unref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

}  // namespace

std::optional<std::string> findAssistantDesktopFile() {
  // The first id that resolves wins, so array order sets the preference.
  for (const char* id : desktopIds) {
    std::unique_ptr<GDesktopAppInfo, Unref> info(g_desktop_app_info_new(id));
    if (!info) continue;
    // The path belongs to info, so it is copied before info is released.
    if (const char* path = g_desktop_app_info_get_filename(info.get())) return std::string(path);
  }
  return std::nullopt;
}

bool launchDesktopFile(const std::string& path, std::string& error) {
  std::unique_ptr<GDesktopAppInfo, Unref> info(g_desktop_app_info_new_from_filename(path.c_str()));
  if (!info) {
    error = "no usable desktop file at " + path;
    return false;
  }
  std::unique_ptr<GAppLaunchContext, Unref> context(g_app_launch_context_new());
  // Set on the launch context, the variable reaches the started application and leaves this
  // process's own environment unchanged.
  g_app_launch_context_setenv(context.get(), "ACCESSIBILITY_ENABLED", "1");
  GError* failure = nullptr;
  if (!g_app_info_launch(G_APP_INFO(info.get()), nullptr, context.get(), &failure)) {
    // The message is copied before g_clear_error frees it.
    error = failure ? failure->message : "launch failed";
    g_clear_error(&failure);
    return false;
  }
  return true;
}

}  // namespace pimsel
