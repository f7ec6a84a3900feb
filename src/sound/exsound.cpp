// The expansion-chip dispatch: the renderers, the resets and the rate
// changes reach every chip through this table.
#include "sound/exsound.h"

#include "sound/apu.h"

#define EXSOUND_CHIP(mask, name, chip)                                                       \
   { mask, name, exsound_write_##chip, exsound_render_##chip, exsound_reset_##chip,         \
     exsound_update_rate_##chip }

const apu_exsound_chip apu_exsound_chip_list[APU_EXSOUND_CHIP_COUNT] = {
   EXSOUND_CHIP(APU_EXSOUND_VRC6, "VRC6", vrc6), EXSOUND_CHIP(APU_EXSOUND_VRC7, "VRC7", vrc7),
   EXSOUND_CHIP(APU_EXSOUND_FDS, "FDS", fds),    EXSOUND_CHIP(APU_EXSOUND_MMC5, "MMC5", mmc5),
   EXSOUND_CHIP(APU_EXSOUND_N106, "N106", n106), EXSOUND_CHIP(APU_EXSOUND_FME7, "FME7", fme7),
};

const apu_exsound_chip *apu_exsound_first(int chips)
{
   for (const apu_exsound_chip &chip : apu_exsound_chip_list)
      if (chips & chip.mask)
         return &chip;
   return nullptr;
}
