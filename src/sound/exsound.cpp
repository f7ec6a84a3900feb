// The expansion-chip dispatch. The chips' synthesizers are not built yet, so
// each one here drops its writes and contributes nothing to the mix; the
// table's shape is what the renderers and the rate changes rely on.
#include "sound/exsound.h"

#include "sound/apu.h"

static void exsound_silent_write(apu_context *, int, int) {}
static int exsound_silent_render(apu_context *) { return 0; }
static void exsound_silent_reset(apu_context *) {}
static void exsound_silent_update_rate(apu_context *) {}

#define EXSOUND_SILENT_CHIP(mask, name)                                                      \
   { mask, name, exsound_silent_write, exsound_silent_render, exsound_silent_reset,         \
     exsound_silent_update_rate }

const apu_exsound_chip apu_exsound_chip_list[APU_EXSOUND_CHIP_COUNT] = {
   EXSOUND_SILENT_CHIP(APU_EXSOUND_VRC6, "VRC6"),
   EXSOUND_SILENT_CHIP(APU_EXSOUND_VRC7, "VRC7"),
   EXSOUND_SILENT_CHIP(APU_EXSOUND_FDS, "FDS"),
   EXSOUND_SILENT_CHIP(APU_EXSOUND_MMC5, "MMC5"),
   EXSOUND_SILENT_CHIP(APU_EXSOUND_N106, "N106"),
   EXSOUND_SILENT_CHIP(APU_EXSOUND_FME7, "FME7"),
};

const apu_exsound_chip *apu_exsound_first(int chips)
{
   for (const apu_exsound_chip &chip : apu_exsound_chip_list)
      if (chips & chip.mask)
         return &chip;
   return nullptr;
}
