// Expansion-sound chips on cartridges: the dispatch the frame renderers use
// to reach the chip a board selected.
//
// Each chip has a decoder for its register writes, a per-sample step on the
// mixer's 24-bit scale, a reset to its power-on state, and a rate update that
// recomputes its clock steps for a new output rate without touching the rest
// of its state. Each chip has its own module: sound/vrc6.h, sound/vrc7.h,
// sound/fds.h, sound/mmc5.h, sound/n106.h and sound/fme7.h.
#pragma once

#include "sound/fds.h"
#include "sound/fme7.h"
#include "sound/mmc5.h"
#include "sound/n106.h"
#include "sound/vrc6.h"
#include "sound/vrc7.h"

struct apu_context;

struct apu_exsound_chip {
   int mask;
   const char *name;
   void (*write)(apu_context *context, int address, int value);
   int (*render)(apu_context *context);
   void (*reset)(apu_context *context);
   void (*update_rate)(apu_context *context);
};

enum { APU_EXSOUND_CHIP_COUNT = 6 };

// In dispatch order: VRC6, VRC7, FDS, MMC5, N106, FME7.
extern const apu_exsound_chip apu_exsound_chip_list[APU_EXSOUND_CHIP_COUNT];

// The first chip of the mask in dispatch order, or null.
const apu_exsound_chip *apu_exsound_first(int chips);
