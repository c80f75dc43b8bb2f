// Writes the frames of a few of the pet's clips as PPM pictures on a dark background, with
// the list of each frame's delay, for ImageMagick to join into the README's animated GIF
// (tools/make_readme_animation.sh does both).
// Usage: make_readme_animation FOLDER

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "clips/ClipLibrary.h"
#include "render/Image.h"
#include "render/Look.h"
#include "render/Outfit.h"

namespace {

using namespace pimsel;

// Window pixels per cell in the picture, as the pet's own window shows it by default.
constexpr double pixelsPerPoint = 8;
constexpr std::uint8_t background[3] = {24, 24, 28};

bool writeFrame(const std::filesystem::path& path, const Bitmap& picture) {
  std::ofstream file(path, std::ios::binary);
  file << "P6\n" << picture.width << " " << picture.height << "\n255\n";
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const std::uint8_t* pixel = picture.pixel(x, y);
      const int alpha = pixel[3];
      for (int channel = 0; channel < 3; ++channel) {
        // Premultiplied colour over an opaque background.
        const int value = pixel[channel] + background[channel] * (255 - alpha) / 255;
        file.put(static_cast<char>(value));
      }
    }
  }
  return bool(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_readme_animation FOLDER\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  const ClipLibrary library = buildClipLibrary();
  // A short day: hello, a burst of typing, a command that passes, an alert, a limit, a cheer.
  const Clip reel = library.wave + library.laptopOut + library.typingChunk + library.laptopAway +
                    library.buttonIn + library.buttonChunk + library.passedHop + library.buttonOut +
                    library.alert + library.stopSign + library.cheer;
  std::ofstream delays(folder / "delays.txt");
  int index = 0;
  for (const Frame& frame : reel) {
    char name[32];
    std::snprintf(name, sizeof name, "frame%04d.ppm", index++);
    if (!writeFrame(folder / name, bitmap(dress(frame.image, Look{}), pixelsPerPoint))) {
      std::cerr << "make_readme_animation: cannot write " << (folder / name).string() << "\n";
      return 1;
    }
    // GIF delays are whole hundredths of a second.
    delays << name << " " << std::max(2L, std::lround(frame.secs * 100)) << "\n";
  }
  return 0;
}
