#pragma once

#include "clips/ClipLibrary.h"

namespace pimsel {

// The builders of the library's scenes, called by buildClipLibrary in this order. Each fills
// its own fields of the library.
void addLaptopAndAlertClips(ClipLibrary& library);  // laptop, typing, the two alerts
void addArmchairClips(ClipLibrary& library);        // chairIn, chairOut, munch, channelChange
void addMicrophoneClips(ClipLibrary& library);      // boomIn, boomOut
void addWorkScenes(ClipLibrary& library);           // reading, the button, surfing
void addPhoneAndBoxClips(ClipLibrary& library);     // the bed and phone, the box
void addMusicBob(ClipLibrary& library);             // musicBob
void addSignsAndParties(ClipLibrary& library);      // the signs and the parties

}  // namespace pimsel
