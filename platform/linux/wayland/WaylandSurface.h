#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/Surface.h"
#include "platform/linux/LayerMargins.h"
#include "platform/linux/WindowOptions.h"
#include "platform/linux/WindowShape.h"
#include "platform/linux/wayland/WaylandDisplaySource.h"

struct wl_display;
struct wl_registry;
struct wl_compositor;
struct wl_shm;
struct wl_seat;
struct wl_pointer;
struct wl_output;
struct wl_surface;
struct wl_buffer;
struct wl_region;
struct zwlr_layer_shell_v1;
struct zwlr_layer_surface_v1;

namespace pimsel {

// The pet on a layer-shell surface of a Wayland compositor (sway, Hyprland, river, labwc, KDE
// Plasma): in the overlay layer above every window, anchored to the top-right corner of the
// output, never taking the keyboard. Shaped like the X11 window, each frame's transparent
// pixels outside the pet stay transparent and take no input, holes in the face filled black;
// boxed, it is the whole black rectangle. Each frame is drawn once into a shared-memory buffer
// kept for reuse, and only the part that changed is damaged. Frames are committed as the pet's
// own timer shows them, never waiting for the compositor's frame callbacks, so a compositor
// that is slow or has the output off cannot hold the pet back. A press and release without a
// drag is a press; a drag moves it by its margins when the button comes up, remembered in the
// window's place file.
// Events are read from GLib's default main context; the process exits when the compositor goes.
class WaylandSurface final : public Surface {
 public:
  // Connects to the compositor WAYLAND_DISPLAY names. Null, with a one-line reason in
  // `whyNot`, when there is none or it offers no layer shell. A scale in `options` is at least 1.
  static std::unique_ptr<WaylandSurface> open(const WindowOptions& options, std::string& whyNot);
  ~WaylandSurface() override;
  WaylandSurface(const WaylandSurface&) = delete;
  WaylandSurface& operator=(const WaylandSurface&) = delete;

  void show(const ImageRef& frame) override;
  void setPressHandler(std::function<void()> handler) override;

  int scale() const { return m_scale; }

  struct Globals;

 private:
  // A frame drawn into its own shared-memory buffer. The entry keeps its image alive, so the
  // address it is keyed on can never be reused by another image while the entry exists.
  struct CachedFrame {
    ImageRef image;
    wl_buffer* buffer = nullptr;
    std::uint8_t* pixels = nullptr;  // mapped, width × height × 4 bytes
    std::shared_ptr<const WindowShape> shape;
    wl_region* inputRegion = nullptr;  // the shape as the compositor takes it; none boxed
  };
  struct Press {
    double pointerX = 0;  // surface-local
    double pointerY = 0;
    bool dragging = false;
  };

  WaylandSurface(wl_display* display, std::unique_ptr<Globals> globals,
                 const WindowOptions& options);
  void createLayerSurface();
  const CachedFrame* entryFor(const ImageRef& frame);
  std::optional<CachedFrame> render(const ImageRef& frame);
  void dropOldestFrame();
  void present();
  void applyInputRegion(const CachedFrame& entry);
  wl_region* inputRegionOf(const WindowShape& shape);
  void rememberPlace();

 public:
  // Called from the protocol listeners.
  void configured(std::uint32_t serial);
  void closed();
  void pointerEntered(wl_surface* surface, double x, double y);
  void pointerLeft();
  void pointerMoved(double x, double y);
  void button(std::uint32_t button, bool pressed);
  void outputSize(int width, int height);
  void seatCapabilities(std::uint32_t capabilities);

 private:
  wl_display* m_display = nullptr;
  std::unique_ptr<Globals> m_globals;
  int m_scale = 1;
  WindowOutline m_outline = WindowOutline::shaped;
  std::filesystem::path m_placeFile;
  bool m_placeWriteFailed = false;  // said once on stderr
  int m_width = 0;
  int m_height = 0;
  LayerMargins m_margins;
  std::optional<ScreenPoint> m_outputSize;
  wl_surface* m_surface = nullptr;
  zwlr_layer_surface_v1* m_layerSurface = nullptr;
  wl_pointer* m_pointer = nullptr;
  bool m_configured = false;
  bool m_pointerInside = false;
  double m_pointerX = 0;  // surface-local
  double m_pointerY = 0;
  std::function<void()> m_pressHandler;
  std::optional<Press> m_press;
  std::list<CachedFrame> m_cache;  // least recently shown last
  std::unordered_map<const Image*, std::list<CachedFrame>::iterator> m_cacheIndex;
  std::size_t m_cacheCapacity = 0;
  const Image* m_currentImage = nullptr;
  const std::uint8_t* m_presentedPixels = nullptr;  // what the compositor has
  std::shared_ptr<const WindowShape> m_currentShape;
  std::unique_ptr<WaylandDisplaySource> m_source;
};

}  // namespace pimsel
