#include "app/ContactSheet.h"

#include <cairo.h>
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "clips/AgentRun.h"
#include "clips/CandleIdle.h"
#include "clips/MicrophoneScene.h"
#include "clips/WorkClips.h"
#include "render/Outfit.h"

namespace pimsel {

SheetLayout::SheetLayout(std::span<const std::size_t> frameCounts) {
  m_firstRow.reserve(frameCounts.size());
  for (const std::size_t frames : frameCounts) {
    m_firstRow.push_back(m_rows);
    m_rows += static_cast<int>((frames + sheetColumns - 1) / sheetColumns);
  }
}

int SheetLayout::pixelHeight() const {
  return static_cast<int>(std::ceil(m_rows * sheetCellHeight));
}

SheetCell SheetLayout::cell(std::size_t clip, std::size_t frame) const {
  return {static_cast<int>(frame % sheetColumns),
          m_firstRow.at(clip) + static_cast<int>(frame / sheetColumns)};
}

Rect SheetLayout::cellRect(SheetCell cell) const {
  // A cell's place is measured upwards from the bottom edge: (rows − 1 − row) × 172.5.
  const double bottomUp = (m_rows - 1 - cell.row) * sheetCellHeight;
  return {cell.column * sheetCellWidth, pixelHeight() - bottomUp - sheetCellHeight, sheetCellWidth,
          sheetCellHeight};
}

Look sheetLook(const CommandLine& line) {
  Look look;
  if (line.birthday) {
    look.hat = Hat::party;
  } else if (line.night) {
    look.hat = Hat::nightcap;
  }
  look.headphones = line.music;
  look.redness = line.lowBattery ? 3 : 0;
  return look;
}

std::vector<Clip> contactSheetClips(const ClipLibrary& c, Random& random) {
  // One push per generator call keeps the random draws in the listed order.
  std::vector<Clip> clips;
  clips.reserve(46);
  for (const Clip* clip : {&c.laptopOut, &c.typing, &c.laptopAway, &c.readIn})
    clips.push_back(*clip);
  clips.push_back(readingChunk(random));
  for (const Clip* clip : {&c.readOut, &c.surfIn, &c.surfChunk, &c.surfOut, &c.buttonIn,
                           &c.buttonChunk, &c.passedHop, &c.failedShrug, &c.buttonOut})
    clips.push_back(*clip);
  clips.push_back(minisRun(c.officialImages.at(10), true));
  clips.push_back(minisRun(c.restImage, false));
  for (const Clip* clip : {&c.phoneIn, &c.phoneChunk, &c.phoneOut, &c.boxIn, &c.boxChunk, &c.boxOut,
                           &c.curlUp, &c.curledSnooze})
    clips.push_back(*clip);
  clips.push_back(candleIdle(random));
  for (const Clip* clip : {&c.questionAlert, &c.musicBob, &c.yawn, &c.alert, &c.boomIn})
    clips.push_back(*clip);
  clips.push_back(listeningChunk(random));
  for (const Clip* clip :
       {&c.boomOut, &c.chairIn, &c.munch, &c.channelChange, &c.chairOut, &c.slowSign, &c.stopSign,
        &c.resetParty, &c.wave, &c.cheer, &c.lookAround, &c.stretch, &c.think, &c.snooze, &c.wake})
    clips.push_back(*clip);
  return clips;
}

namespace {

constexpr double sheetGrey = 0.08;
constexpr double insetPt = 2;
// Two rows of cells at a time: about 5.6 MB of pixels instead of 140 MB for the whole sheet.
constexpr int bandHeight = 345;

// The sheet is mostly flat grey and black with blocky pixel art, so a row differs little from
// the one above it: the "up" filter with zlib's fastest level packs it well and quickly.
constexpr int pngCompressionLevel = 1;
constexpr int pngFilters = PNG_FILTER_UP;

struct Placement {
  Rect rect;
  ImageRef image;
};

// A file that appears at its path only once it is complete. It is written unnamed where the
// file system allows, so even a killed process leaves nothing behind; elsewhere under a
// temporary name beside the target that is removed on failure. A device or a pipe at the
// path (/dev/stdout, say) takes the bytes as they come: there is no file to replace there.
class PendingFile {
 public:
  explicit PendingFile(std::string target) : m_target(std::move(target)) {}
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile() { discard(); }

  bool open(std::string& error) {
    struct stat existing {};
    const bool exists = ::stat(m_target.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode) && !S_ISDIR(existing.st_mode)) {
      m_direct = true;
      return adopt(::open(m_target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY), error);
    }
    // A link to a file is followed, so the file it names is replaced and the link kept.
    std::error_code failed;
    if (exists && S_ISREG(existing.st_mode) && std::filesystem::is_symlink(m_target, failed)) {
      const std::filesystem::path file = std::filesystem::canonical(m_target, failed);
      if (failed) {
        error = failed.message();
        return false;
      }
      m_target = file.string();
    }

    std::filesystem::path folder = std::filesystem::path(m_target).parent_path();
    if (folder.empty()) folder = ".";
    int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
      std::string name = m_target + ".XXXXXX";
      fd = ::mkostemp(name.data(), O_CLOEXEC);
      if (fd >= 0) {
        m_tempName = name;
        // mkstemp makes the file private; give it the mode a newly created file would have.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
      }
    } else {
      m_unnamed = fd >= 0;
    }
    return adopt(fd, error);
  }

  FILE* stream() const { return m_file; }

  bool commit(std::string& error) {
    if (std::fflush(m_file) != 0 || std::ferror(m_file)) return fail(error);
    if (m_unnamed) {
      m_tempName = m_target + ".pimsel-" + std::to_string(::getpid());
      const std::string self = "/proc/self/fd/" + std::to_string(::fileno(m_file));
      auto link = [&] {
        return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, m_tempName.c_str(), AT_SYMLINK_FOLLOW);
      };
      // A name of this process's id can only be left over from a dead process.
      if (link() != 0 && !(errno == EEXIST && ::unlink(m_tempName.c_str()) == 0 && link() == 0)) {
        m_tempName.clear();
        return fail(error);
      }
    }
    const int closed = std::fclose(m_file);
    m_file = nullptr;
    if (closed != 0) return fail(error);
    if (m_direct) return true;
    if (::rename(m_tempName.c_str(), m_target.c_str()) != 0) return fail(error);
    m_tempName.clear();
    return true;
  }

 private:
  bool adopt(int fd, std::string& error) {
    if (fd < 0) return fail(error);
    m_file = ::fdopen(fd, "wb");
    if (!m_file) {
      const int saved = errno;
      ::close(fd);
      errno = saved;
      return fail(error);
    }
    static constexpr std::size_t bufferSize = 1 << 18;
    std::setvbuf(m_file, nullptr, _IOFBF, bufferSize);
    return true;
  }

  bool fail(std::string& error) {
    if (error.empty()) error = std::strerror(errno);
    discard();
    return false;
  }

  void discard() {
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
    if (!m_tempName.empty()) ::unlink(m_tempName.c_str());
    m_tempName.clear();
  }

  std::string m_target;
  std::string m_tempName;  // the temporary name, while one exists
  FILE* m_file = nullptr;
  bool m_unnamed = false;
  bool m_direct = false;  // a device or pipe, written in place
};

// libpng reports errors by jumping back to the last setjmp. Each jump target below lives in
// a function with no locals to unwind, so the jump skips only libpng's own frames.
struct PngWriter {
  png_structp png = nullptr;
  png_infop info = nullptr;
  FILE* file = nullptr;
  std::string message;
};

void pngError(png_structp png, png_const_charp message) {
  static_cast<PngWriter*>(png_get_error_ptr(png))->message = message;
  png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// Writes through stdio, so a full disk or a size limit is reported by its own name.
void pngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* writer = static_cast<PngWriter*>(png_get_io_ptr(png));
  if (std::fwrite(data, 1, length, writer->file) != length) png_error(png, std::strerror(errno));
}

void pngFlush(png_structp png) {
  auto* writer = static_cast<PngWriter*>(png_get_io_ptr(png));
  if (std::fflush(writer->file) != 0) png_error(png, std::strerror(errno));
}

bool pngStart(PngWriter& writer, int width, int height) {
  if (setjmp(png_jmpbuf(writer.png))) return false;
  png_set_write_fn(writer.png, &writer, pngWrite, pngFlush);
  png_set_IHDR(writer.png, writer.info, png_uint_32(width), png_uint_32(height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(writer.png, pngCompressionLevel);
  png_set_filter(writer.png, PNG_FILTER_TYPE_BASE, pngFilters);
  png_write_info(writer.png, writer.info);
  return true;
}

bool pngRow(PngWriter& writer, const std::uint8_t* row) {
  if (setjmp(png_jmpbuf(writer.png))) return false;
  png_write_row(writer.png, row);
  return true;
}

bool pngEnd(PngWriter& writer) {
  if (setjmp(png_jmpbuf(writer.png))) return false;
  png_write_end(writer.png, nullptr);
  return true;
}

// cairo's premultiplied native-endian ARGB words to straight RGBA bytes.
void toRgba(const std::uint32_t* argb, int width, std::uint8_t* out) {
  for (int x = 0; x < width; ++x, out += 4) {
    const std::uint32_t pixel = argb[x];
    const std::uint32_t alpha = pixel >> 24;
    std::uint32_t red = (pixel >> 16) & 0xff, green = (pixel >> 8) & 0xff, blue = pixel & 0xff;
    if (alpha != 255 && alpha != 0) {
      red = (red * 255 + alpha / 2) / alpha;
      green = (green * 255 + alpha / 2) / alpha;
      blue = (blue * 255 + alpha / 2) / alpha;
    }
    out[0] = static_cast<std::uint8_t>(red);
    out[1] = static_cast<std::uint8_t>(green);
    out[2] = static_cast<std::uint8_t>(blue);
    out[3] = static_cast<std::uint8_t>(alpha);
  }
}

// Paints the sheet's pixel rows from `top` to `bottom` into `cr`, which covers just that band.
void paintBand(cairo_t* cr, double top, double bottom, std::span<const Placement> placements) {
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgb(cr, sheetGrey, sheetGrey, sheetGrey);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  for (const Placement& placement : placements) {
    const Rect& r = placement.rect;
    if (r.y >= bottom || r.y + r.height <= top) continue;
    cairo_save(cr);
    cairo_translate(cr, 0, -top);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_rectangle(cr, r.x + insetPt, r.y + insetPt, r.width - 2 * insetPt,
                    r.height - 2 * insetPt);
    cairo_fill(cr);
    // Clipping to the cell keeps the image's own groups cell-sized; painting the image as a
    // group keeps its clears inside the picture instead of punching through the cell.
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    cairo_clip(cr);
    cairo_translate(cr, r.x, r.y);
    cairo_scale(cr, sheetScale, sheetScale);
    cairo_push_group(cr);
    placement.image->paint(cr);
    cairo_pop_group_to_source(cr);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
  }
}

bool streamSheet(std::span<const Placement> placements, int height, FILE* file,
                 std::string& error) {
  using SurfacePtr = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
  using ContextPtr = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;
  SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sheetWidth, bandHeight),
                     cairo_surface_destroy);
  ContextPtr cr(cairo_create(surface.get()), cairo_destroy);
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
    error =
        std::string("cannot make the bitmap: ") + cairo_status_to_string(cairo_status(cr.get()));
    return false;
  }

  PngWriter writer;
  writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &writer, pngError, pngWarning);
  if (writer.png) writer.info = png_create_info_struct(writer.png);
  struct Release {
    PngWriter& writer;
    ~Release() { png_destroy_write_struct(&writer.png, &writer.info); }
  } release{writer};
  if (!writer.info) {
    error = "cannot start the PNG encoder";
    return false;
  }
  auto pngFailed = [&] {
    error = writer.message;
    return false;
  };
  writer.file = file;
  if (!pngStart(writer, sheetWidth, height)) return pngFailed();

  std::vector<std::uint8_t> row(std::size_t(sheetWidth) * 4);
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (int top = 0; top < height; top += bandHeight) {
    const int rows = std::min(bandHeight, height - top);
    paintBand(cr.get(), top, top + rows, placements);
    cairo_surface_flush(surface.get());
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    for (int y = 0; y < rows; ++y) {
      toRgba(reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t(y) * stride), sheetWidth,
             row.data());
      if (!pngRow(writer, row.data())) return pngFailed();
    }
  }
  if (!pngEnd(writer)) return pngFailed();
  return true;
}

}  // namespace

bool writeContactSheet(std::span<const Clip> clips, const Look& look, const std::string& path,
                       std::string& error) {
  std::vector<std::size_t> counts;
  counts.reserve(clips.size());
  for (const Clip& clip : clips)
    counts.push_back(clip.size());
  const SheetLayout layout(counts);

  std::vector<Placement> placements;
  for (std::size_t c = 0; c < clips.size(); ++c)
    for (std::size_t i = 0; i < clips[c].size(); ++i)
      placements.push_back({layout.cellRect(layout.cell(c, i)), dress(clips[c][i].image, look)});

  const int height = layout.pixelHeight();
  if (height <= 0) {
    error = "there are no frames to draw";
    return false;
  }
  PendingFile file(path);
  std::string why;
  if (!file.open(why) || !streamSheet(placements, height, file.stream(), why) ||
      !file.commit(why)) {
    error = "cannot write the contact sheet to " + path + ": " + why;
    return false;
  }
  return true;
}

bool renderContactSheet(const ClipLibrary& library, const std::string& path, const Look& look,
                        Random& random, std::string& error) {
  const std::vector<Clip> clips = contactSheetClips(library, random);
  return writeContactSheet(clips, look, path, error);
}

}  // namespace pimsel
