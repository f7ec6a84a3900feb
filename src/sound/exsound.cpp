// The expansion-chip dispatch. The VRC6 and N106 types have their voices;
// the chips whose synthesizers are not built yet drop their writes and
// contribute nothing to the mix. The table's shape is what the renderers and
// the rate changes rely on.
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
   {APU_EXSOUND_VRC6, "VRC6", exsound_write_vrc6, exsound_render_vrc6, exsound_reset_vrc6,
    exsound_update_rate_vrc6},
   EXSOUND_SILENT_CHIP(APU_EXSOUND_VRC7, "VRC7"),
   EXSOUND_SILENT_CHIP(APU_EXSOUND_FDS, "FDS"),
   EXSOUND_SILENT_CHIP(APU_EXSOUND_MMC5, "MMC5"),
   {APU_EXSOUND_N106, "N106", exsound_write_n106, exsound_render_n106, exsound_reset_n106,
    exsound_update_rate_n106},
   EXSOUND_SILENT_CHIP(APU_EXSOUND_FME7, "FME7"),
};

const apu_exsound_chip *apu_exsound_first(int chips)
{
   for (const apu_exsound_chip &chip : apu_exsound_chip_list)
      if (chips & chip.mask)
         return &chip;
   return nullptr;
}
