/*
 * Fills one ClipLibrary by passing it through the scene builders in turn, each adding its own
 * fields to what earlier ones left.
 */
#include "clips/ClipLibrary.h"

#include "clips/IdleClips.h"
#include "clips/OfficialFrames.h"
#include "clips/Repertoire.h"
#include "render/GridImage.h"

namespace pimsel {

namespace {

std::vector<ImageRef> drawOfficialImages() {
  std::vector<ImageRef> images;
  images.reserve(officialFrames().size());
  for (const Grid& grid : officialFrames())
    images.push_back(draw(grid));
  return images;
}

}  // namespace

ClipLibrary buildClipLibrary() {
  ClipLibrary library;
  // Comes before addSleepClips, which copies doubleBlink into the waking clip; run later, that
  // ending would be empty.
  addIdleMoves(library);
  library.officialImages = drawOfficialImages();
  addLaptopAndAlertClips(library);
  addArmchairClips(library);
  addMicrophoneClips(library);
  addWorkScenes(library);
  addPhoneAndBoxClips(library);
  addSleepClips(library);
  addMusicBob(library);
  addSignsAndParties(library);
  return library;
}

}  // namespace pimsel
