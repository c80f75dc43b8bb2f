#include "platform/linux/wayland/WaylandSurface.h"

#include <cairo.h>
#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/linux/PixelDamage.h"
#include "platform/linux/WindowPlaceFile.h"
#include "render/Canvas.h"
// The protocol names an argument "namespace", which C++ reserves.
#define namespace layer_namespace
#include "wlr-layer-shell-unstable-v1-client.h"
#undef namespace

namespace pimsel {
namespace {

// A pointer that moves further than this while a button is down drags instead of pressing.
constexpr double dragThreshold = 4;
// Frames kept drawn for reuse. Their buffers live in this process's memory, shared with the
// compositor, so the budget is smaller than the X window's, whose pixmaps the server holds.
constexpr std::size_t cacheBudgetBytes = std::size_t(4) << 20;
constexpr std::size_t minCachedFrames = 8;
constexpr std::size_t maxCachedFrames = 128;
constexpr const char* layerNamespace = "pimsel";
// How long the connection goes unwatched after a frame: while the pet animates the next frame
// comes sooner and reads what arrived, so input waits for at most this long, about a frame.
constexpr std::chrono::milliseconds quietAfterCommit{100};

[[noreturn]] void exitForLostCompositor() {
  std::fputs("pimsel: lost the connection to the Wayland compositor, exiting\n", stderr);
  std::exit(1);
}

template <typename... Args>
void ignoreEvent(void*, Args...) {}

}  // namespace

// The compositor's globals the surface uses, and what they have told so far.
struct WaylandSurface::Globals {
  wl_registry* registry = nullptr;
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  wl_seat* seat = nullptr;
  wl_output* output = nullptr;
  int outputs = 0;
  zwlr_layer_shell_v1* layerShell = nullptr;
  std::uint32_t seatCapabilities = 0;
  int outputWidth = 0;  // in pixels of its current mode
  int outputHeight = 0;
  int outputScale = 1;
  WaylandSurface* owner = nullptr;

  ~Globals() {
    if (layerShell) zwlr_layer_shell_v1_destroy(layerShell);
    if (seat) wl_seat_destroy(seat);
    if (output) wl_output_destroy(output);
    if (shm) wl_shm_destroy(shm);
    if (compositor) wl_compositor_destroy(compositor);
    if (registry) wl_registry_destroy(registry);
  }
  void tellOutputSize() {
    if (owner && outputs == 1 && outputWidth > 0 && outputHeight > 0) {
      owner->outputSize(outputWidth / std::max(outputScale, 1),
                        outputHeight / std::max(outputScale, 1));
    }
  }
};

namespace {

using Globals = WaylandSurface::Globals;

void onOutputMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width,
                  std::int32_t height, std::int32_t) {
  if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
  auto* globals = static_cast<Globals*>(data);
  globals->outputWidth = width;
  globals->outputHeight = height;
  globals->tellOutputSize();
}
void onOutputScale(void* data, wl_output*, std::int32_t factor) {
  auto* globals = static_cast<Globals*>(data);
  globals->outputScale = factor;
  globals->tellOutputSize();
}
const wl_output_listener outputListener = {
    ignoreEvent<wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                const char*, const char*, std::int32_t>,
    onOutputMode,
    ignoreEvent<wl_output*>,
    onOutputScale,
    ignoreEvent<wl_output*, const char*>,
    ignoreEvent<wl_output*, const char*>,
};

void onSeatCapabilities(void* data, wl_seat*, std::uint32_t capabilities) {
  auto* globals = static_cast<Globals*>(data);
  globals->seatCapabilities = capabilities;
  if (globals->owner) globals->owner->seatCapabilities(capabilities);
}
const wl_seat_listener seatListener = {onSeatCapabilities, ignoreEvent<wl_seat*, const char*>};

void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
  auto* globals = static_cast<Globals*>(data);
  const auto bind = [&](const wl_interface* type, std::uint32_t highest) {
    return wl_registry_bind(registry, name, type, std::min(version, highest));
  };
  const std::string_view kind = interface;
  // Version 4 has damage in buffer pixels.
  if (kind == wl_compositor_interface.name && !globals->compositor && version >= 4) {
    globals->compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
  } else if (kind == wl_shm_interface.name && !globals->shm) {
    globals->shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
  } else if (kind == wl_seat_interface.name && !globals->seat) {
    // Version 3: the pointer's release request, without the frame events of later versions.
    globals->seat = static_cast<wl_seat*>(bind(&wl_seat_interface, 3));
    wl_seat_add_listener(globals->seat, &seatListener, globals);
  } else if (kind == wl_output_interface.name) {
    ++globals->outputs;
    if (!globals->output) {
      globals->output = static_cast<wl_output*>(bind(&wl_output_interface, 2));
      wl_output_add_listener(globals->output, &outputListener, globals);
    }
    globals->tellOutputSize();
  } else if (kind == zwlr_layer_shell_v1_interface.name && !globals->layerShell) {
    globals->layerShell =
        static_cast<zwlr_layer_shell_v1*>(bind(&zwlr_layer_shell_v1_interface, 4));
  }
}
void onGlobalRemoved(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener registryListener = {onGlobal, onGlobalRemoved};

void onLayerConfigure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial, std::uint32_t,
                      std::uint32_t) {
  zwlr_layer_surface_v1_ack_configure(layer, serial);
  static_cast<WaylandSurface*>(data)->configured(serial);
}
void onLayerClosed(void* data, zwlr_layer_surface_v1*) {
  static_cast<WaylandSurface*>(data)->closed();
}
const zwlr_layer_surface_v1_listener layerListener = {onLayerConfigure, onLayerClosed};

void onPointerEnter(void* data, wl_pointer*, std::uint32_t, wl_surface* surface, wl_fixed_t x,
                    wl_fixed_t y) {
  static_cast<WaylandSurface*>(data)->pointerEntered(surface, wl_fixed_to_double(x),
                                                     wl_fixed_to_double(y));
}
void onPointerLeave(void* data, wl_pointer*, std::uint32_t, wl_surface*) {
  static_cast<WaylandSurface*>(data)->pointerLeft();
}
void onPointerMotion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
  static_cast<WaylandSurface*>(data)->pointerMoved(wl_fixed_to_double(x), wl_fixed_to_double(y));
}
void onPointerButton(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button,
                     std::uint32_t state) {
  static_cast<WaylandSurface*>(data)->button(button, state == WL_POINTER_BUTTON_STATE_PRESSED);
}
const wl_pointer_listener pointerListener = {
    onPointerEnter,
    onPointerLeave,
    onPointerMotion,
    onPointerButton,
    ignoreEvent<wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t>,
    ignoreEvent<wl_pointer*>,
    ignoreEvent<wl_pointer*, std::uint32_t>,
    ignoreEvent<wl_pointer*, std::uint32_t, std::uint32_t>,
    ignoreEvent<wl_pointer*, std::uint32_t, std::int32_t>,
    ignoreEvent<wl_pointer*, std::uint32_t, std::int32_t>,
};

bool isClickButton(std::uint32_t button) {
  return button == BTN_LEFT || button == BTN_RIGHT || button == BTN_MIDDLE;
}

// An anonymous shared-memory file of `size` bytes, mapped; none when the system refuses.
std::uint8_t* mapSharedMemory(std::size_t size, int& fd) {
  fd = memfd_create("pimsel-frame", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
    close(fd);
    return nullptr;
  }
  void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (mapped == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  return static_cast<std::uint8_t*>(mapped);
}

}  // namespace

std::unique_ptr<WaylandSurface> WaylandSurface::open(const WindowOptions& options,
                                                     std::string& whyNot) {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  const char* socket = std::getenv("WAYLAND_SOCKET");
  if ((!name || !*name) && (!socket || !*socket)) {
    whyNot = "no Wayland compositor: WAYLAND_DISPLAY is not set";
    return nullptr;
  }
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    whyNot = std::string("the Wayland compositor \"") + (name ? name : "") + "\" cannot be reached";
    return nullptr;
  }
  auto globals = std::make_unique<Globals>();
  globals->registry = wl_display_get_registry(display);
  wl_registry_add_listener(globals->registry, &registryListener, globals.get());
  // The first roundtrip lists the globals, the second brings what the bound ones tell.
  if (wl_display_roundtrip(display) < 0 || wl_display_roundtrip(display) < 0) {
    globals.reset();
    wl_display_disconnect(display);
    whyNot = "the Wayland compositor closed the connection";
    return nullptr;
  }
  if (!globals->layerShell || !globals->compositor || !globals->shm) {
    whyNot = !globals->layerShell
                 ? "the Wayland compositor offers no layer shell (zwlr_layer_shell_v1)"
                 : "the Wayland compositor lacks shared-memory buffers or a compositor";
    globals.reset();
    wl_display_disconnect(display);
    return nullptr;
  }
  return std::unique_ptr<WaylandSurface>(new WaylandSurface(display, std::move(globals), options));
}

WaylandSurface::WaylandSurface(wl_display* display, std::unique_ptr<Globals> globals,
                               const WindowOptions& options)
    : m_display(display),
      m_globals(std::move(globals)),
      m_scale(std::max(options.scale.value_or(standardWindowScale), 1)),
      m_outline(options.outline),
      m_placeFile(options.placeFile),
      m_width(gridCols * m_scale),
      m_height(gridRows * m_scale) {
  const std::size_t frameBytes = std::size_t(m_width) * std::size_t(m_height) * 4;
  m_cacheCapacity = std::clamp(cacheBudgetBytes / frameBytes, minCachedFrames, maxCachedFrames);
  if (!m_placeFile.empty()) m_margins = layerMarginsFrom(readRememberedPlace(m_placeFile));
  m_globals->owner = this;
  m_globals->tellOutputSize();
  seatCapabilities(m_globals->seatCapabilities);
  createLayerSurface();
  m_source = std::make_unique<WaylandDisplaySource>(m_display, exitForLostCompositor);
  wl_display_flush(m_display);
}

WaylandSurface::~WaylandSurface() {
  m_source.reset();
  if (m_pointer) wl_pointer_release(m_pointer);
  if (m_layerSurface) zwlr_layer_surface_v1_destroy(m_layerSurface);
  if (m_surface) wl_surface_destroy(m_surface);
  while (!m_cache.empty())
    dropOldestFrame();
  m_globals.reset();
  wl_display_flush(m_display);
  wl_display_disconnect(m_display);
}

void WaylandSurface::createLayerSurface() {
  m_configured = false;
  m_presentedPixels = nullptr;
  m_currentShape.reset();
  m_surface = wl_compositor_create_surface(m_globals->compositor);
  m_layerSurface = zwlr_layer_shell_v1_get_layer_surface(
      m_globals->layerShell, m_surface, nullptr, ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, layerNamespace);
  zwlr_layer_surface_v1_add_listener(m_layerSurface, &layerListener, this);
  zwlr_layer_surface_v1_set_size(m_layerSurface, static_cast<std::uint32_t>(m_width),
                                 static_cast<std::uint32_t>(m_height));
  zwlr_layer_surface_v1_set_anchor(
      m_layerSurface, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
  zwlr_layer_surface_v1_set_margin(m_layerSurface, m_margins.top, m_margins.right, 0, 0);
  // Zero: kept clear of panels' reserved zones, as the window keeps to the work area, while
  // reserving none of its own.
  zwlr_layer_surface_v1_set_exclusive_zone(m_layerSurface, 0);
  zwlr_layer_surface_v1_set_keyboard_interactivity(
      m_layerSurface, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
  // The first commit carries no buffer: the compositor answers it with a configure.
  wl_surface_commit(m_surface);
}

void WaylandSurface::configured(std::uint32_t) {
  const bool first = !m_configured;
  m_configured = true;
  if (!first) return;
  if (auto found = m_cacheIndex.find(m_currentImage); found != m_cacheIndex.end()) present();
}

void WaylandSurface::closed() {
  // The compositor no longer shows the surface (its output went away): a new one lets it
  // choose another output. One closed before it was ever shown means no output is left.
  if (!m_configured) {
    std::fputs("pimsel: the Wayland compositor has no output for the pet, exiting\n", stderr);
    std::exit(1);
  }
  zwlr_layer_surface_v1_destroy(m_layerSurface);
  wl_surface_destroy(m_surface);
  m_pointerInside = false;
  m_press.reset();
  createLayerSurface();
}

void WaylandSurface::seatCapabilities(std::uint32_t capabilities) {
  const bool hasPointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
  if (hasPointer && !m_pointer) {
    m_pointer = wl_seat_get_pointer(m_globals->seat);
    wl_pointer_add_listener(m_pointer, &pointerListener, this);
  } else if (!hasPointer && m_pointer) {
    wl_pointer_release(m_pointer);
    m_pointer = nullptr;
    m_press.reset();
  }
}

void WaylandSurface::outputSize(int width, int height) {
  m_outputSize = ScreenPoint{width, height};
}

void WaylandSurface::pointerEntered(wl_surface* surface, double x, double y) {
  if (surface != m_surface) return;
  m_pointerInside = true;
  // An earlier press that ended elsewhere must not keep the pet from taking clicks.
  m_press.reset();
  m_pointerX = x;
  m_pointerY = y;
}

void WaylandSurface::pointerLeft() {
  m_pointerInside = false;
}

void WaylandSurface::pointerMoved(double x, double y) {
  m_pointerX = x;
  m_pointerY = y;
  if (!m_press || m_press->dragging) return;
  const double dx = x - m_press->pointerX;
  const double dy = y - m_press->pointerY;
  m_press->dragging = dx * dx + dy * dy > dragThreshold * dragThreshold;
}

void WaylandSurface::button(std::uint32_t button, bool pressed) {
  if (pressed) {
    if (m_press || !m_pointerInside || !isClickButton(button)) return;
    m_press = Press{m_pointerX, m_pointerY, false};
    return;
  }
  if (!m_press) return;
  const Press press = *m_press;
  m_press.reset();
  if (!press.dragging) {
    if (m_pressHandler) m_pressHandler();
    return;
  }
  // The surface moves once the drag ends, not along with it. Wayland gives no pointer position
  // on the output, only one relative to the surface, and compositors differ on whether that is
  // the surface's place when the button went down (sway) or where it has been moved since.
  // Kept still, the surface is the same reference for both.
  std::optional<ScreenPoint> limit;
  if (m_outputSize) limit = ScreenPoint{m_outputSize->x - m_width, m_outputSize->y - m_height};
  const LayerMargins moved = dragMargins(m_margins, static_cast<int>(m_pointerX - press.pointerX),
                                         static_cast<int>(m_pointerY - press.pointerY), limit);
  if (moved == m_margins) return;
  m_margins = moved;
  zwlr_layer_surface_v1_set_margin(m_layerSurface, m_margins.top, m_margins.right, 0, 0);
  wl_surface_commit(m_surface);
  wl_display_flush(m_display);
  rememberPlace();
}

void WaylandSurface::rememberPlace() {
  if (m_placeFile.empty()) return;
  std::string error;
  if (!writeRememberedPlace(m_placeFile, rememberedPlaceOf(m_margins), error) &&
      !m_placeWriteFailed) {
    m_placeWriteFailed = true;
    std::fprintf(stderr, "pimsel: cannot remember the surface's place: %s\n", error.c_str());
  }
}

void WaylandSurface::setPressHandler(std::function<void()> handler) {
  m_pressHandler = std::move(handler);
}

void WaylandSurface::show(const ImageRef& frame) {
  if (!frame || frame.get() == m_currentImage) return;
  if (!entryFor(frame)) return;
  m_currentImage = frame.get();
  if (m_configured) present();
}

void WaylandSurface::present() {
  // What the compositor said since the last frame (buffer releases, input) is taken now, on
  // this wakeup, rather than on one of its own.
  if (m_source) m_source->readWithoutWaiting();
  const CachedFrame& entry = *m_cacheIndex.at(m_currentImage);
  if (entry.shape) applyInputRegion(entry);
  wl_surface_attach(m_surface, entry.buffer, 0, 0);
  // Only the part that differs from what the compositor has is sent anew.
  const int stride = m_width * 4;
  if (!m_presentedPixels) {
    wl_surface_damage_buffer(m_surface, 0, 0, m_width, m_height);
  } else if (const auto changed =
                 changedRect(m_presentedPixels, entry.pixels, m_width, m_height, stride)) {
    wl_surface_damage_buffer(m_surface, changed->x, changed->y, changed->width, changed->height);
  }
  m_presentedPixels = entry.pixels;
  wl_surface_commit(m_surface);
  // Sent now rather than when the loop next sleeps, so the frame is not late.
  wl_display_flush(m_display);
  if (m_source) m_source->stayQuietFor(quietAfterCommit);
}

void WaylandSurface::applyInputRegion(const CachedFrame& entry) {
  // Many frames share an outline (a blink, a key pressed): the compositor need not redo it.
  if (m_currentShape && *m_currentShape == *entry.shape) return;
  m_currentShape = entry.shape;
  wl_surface_set_input_region(m_surface, entry.inputRegion);
}

// Built once per drawn frame: finding the runs costs a look at every pixel.
wl_region* WaylandSurface::inputRegionOf(const WindowShape& shape) {
  wl_region* region = wl_compositor_create_region(m_globals->compositor);
  // Runs of the pet's pixels, a row at a time; rows alike are one taller rectangle.
  using Runs = std::vector<std::pair<int, int>>;
  Runs previous;
  int since = 0;
  const auto flush = [&](int untilRow) {
    for (const auto& [x, width] : previous)
      wl_region_add(region, x, since, width, untilRow - since);
  };
  for (int y = 0; y <= shape.height(); ++y) {
    Runs runs;
    for (int x = 0; y < shape.height() && x < shape.width();) {
      if (!shape.contains(x, y)) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < shape.width() && shape.contains(x, y))
        ++x;
      runs.emplace_back(start, x - start);
    }
    if (y > 0 && runs == previous) continue;
    flush(y);
    previous = std::move(runs);
    since = y;
  }
  return region;
}

const WaylandSurface::CachedFrame* WaylandSurface::entryFor(const ImageRef& frame) {
  if (auto found = m_cacheIndex.find(frame.get()); found != m_cacheIndex.end()) {
    m_cache.splice(m_cache.begin(), m_cache, found->second);
    return &*found->second;
  }
  std::optional<CachedFrame> drawn = render(frame);
  if (!drawn) return nullptr;
  m_cache.push_front(std::move(*drawn));
  m_cacheIndex.emplace(frame.get(), m_cache.begin());
  // The new frame is at the front and the one on screen next to it, so neither is dropped.
  while (m_cache.size() > m_cacheCapacity)
    dropOldestFrame();
  return &m_cache.front();
}

void WaylandSurface::dropOldestFrame() {
  CachedFrame& oldest = m_cache.back();
  wl_buffer_destroy(oldest.buffer);
  // The compositor keeps its copy of a region once set: the one on screen may go too.
  if (oldest.inputRegion) wl_region_destroy(oldest.inputRegion);
  munmap(oldest.pixels, std::size_t(m_width) * std::size_t(m_height) * 4);
  m_cacheIndex.erase(oldest.image.get());
  m_cache.pop_back();
}

std::optional<WaylandSurface::CachedFrame> WaylandSurface::render(const ImageRef& frame) {
  const int stride = m_width * 4;
  const std::size_t size = std::size_t(stride) * std::size_t(m_height);
  int fd = -1;
  std::uint8_t* pixels = mapSharedMemory(size, fd);
  if (!pixels) return std::nullopt;
  wl_shm_pool* pool = wl_shm_create_pool(m_globals->shm, fd, static_cast<std::int32_t>(size));
  wl_buffer* buffer =
      wl_shm_pool_create_buffer(pool, 0, m_width, m_height, stride, WL_SHM_FORMAT_ARGB8888);
  // The buffer keeps what it needs of the pool; the compositor has its own copy of the file.
  wl_shm_pool_destroy(pool);
  close(fd);

  // Drawn straight into the shared memory: cairo's ARGB32 is Wayland's ARGB8888.
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, m_width, m_height, stride);
  cairo_t* cr = cairo_create(surface);
  const double pixelsPerPoint = m_scale / cellPt;
  cairo_scale(cr, pixelsPerPoint, pixelsPerPoint);
  frame->paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);

  CachedFrame entry{frame, buffer, pixels, nullptr};
  if (m_outline == WindowOutline::shaped) {
    entry.shape =
        std::make_shared<const WindowShape>(WindowShape::ofArgb(pixels, m_width, m_height, stride));
    entry.inputRegion = inputRegionOf(*entry.shape);
  }
  // Premultiplied, a pixel over black keeps its colour and becomes opaque: so inside the
  // outline (everywhere, boxed) transparent pixels show black, and outside it none shows.
  for (int y = 0; y < m_height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(pixels + std::size_t(y) * std::size_t(stride));
    for (int x = 0; x < m_width; ++x)
      row[x] = (!entry.shape || entry.shape->contains(x, y)) ? (row[x] | 0xFF000000u) : 0u;
  }
  return entry;
}

}  // namespace pimsel
