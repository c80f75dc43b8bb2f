// Prints the pictures of named clips as the terminal shows them, one pixel per cell, for the
// end-to-end tests to recognise what the running pet shows.
//   frame_dump NAME...   →   lines "NAME INDEX RRGGBB…" (34 × 23 pixels over black)

#include <cstdio>
#include <map>
#include <string>

#include "clips/ClipLibrary.h"
#include "render/Canvas.h"

namespace {

using namespace pimsel;

void dump(const std::string& name, int index, const ImageRef& image) {
  const Bitmap picture = bitmap(image, 1 / cellPt);
  std::printf("%s %d ", name.c_str(), index);
  // Premultiplied colour is the colour laid over black, as the terminal shows it.
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const std::uint8_t* p = picture.pixel(x, y);
      std::printf("%02x%02x%02x", p[0], p[1], p[2]);
    }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  const ClipLibrary clips = buildClipLibrary();
  const std::map<std::string, const Clip*> named = {{"wave", &clips.wave},
                                                    {"laptopOut", &clips.laptopOut},
                                                    {"typingChunk", &clips.typingChunk},
                                                    {"laptopAway", &clips.laptopAway},
                                                    {"buttonIn", &clips.buttonIn},
                                                    {"buttonChunk", &clips.buttonChunk},
                                                    {"buttonOut", &clips.buttonOut},
                                                    {"passedHop", &clips.passedHop},
                                                    {"failedShrug", &clips.failedShrug},
                                                    {"alert", &clips.alert},
                                                    {"questionAlert", &clips.questionAlert},
                                                    {"slowSign", &clips.slowSign},
                                                    {"cheer", &clips.cheer},
                                                    {"snooze", &clips.snooze},
                                                    {"boxChunk", &clips.boxChunk},
                                                    {"boxOut", &clips.boxOut}};
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "restImage") {
      dump(name, 0, clips.restImage);
      continue;
    }
    auto it = named.find(name);
    if (it == named.end()) {
      std::fprintf(stderr, "frame_dump: unknown clip %s\n", name.c_str());
      return 2;
    }
    int index = 0;
    for (const Frame& frame : *it->second)
      dump(name, index++, frame.image);
  }
  return 0;
}
