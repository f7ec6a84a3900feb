// Konami VRC6 and VRC6V: banks, mirroring, the line counter, and the writes
// handed on to the sound unit.
#include "mmc/vrc6.h"

#include "core/cpu.h"
#include "core/ppu_memory.h"
#include "core/rom.h"
#include "mmc/board.h"
#include "mmc/board_state.h"
#include "sound/apu.h"
#include "sound/papu.h"

// Decodes cartridge writes into bank mappings, mirroring and a line counter, then passes each
// write on to the sound unit. Both boards share this code: vrc6_start records whether the two low
// address lines are exchanged, and vrc6_write undoes the exchange before anything looks at the
// address. The counter runs apart from the writes, in vrc6_clock_line, hooked to the end of a
// line. The banks are kept in globals so that vrc6_apply_state can map them again.
static const char VRC6_SOURCE[] = "include/mmc/vrc6";

uint8_t vrc6_swapped = 0;
uint8_t vrc6_prg16 = 0;
uint8_t vrc6_prg8 = 0;
uint8_t vrc6_chr[8];
uint8_t vrc6_irq_latch = 0;
uint8_t vrc6_irq_counter = 0;
uint8_t vrc6_irq_control = 0;

void vrc6_update_prg(int which)
{
   if (which == 0) {
      mmc_map_prg_16k_bank(0x8000, vrc6_prg16);
   } else {
      mmc_map_prg_8k(0xC000, vrc6_prg8);
   }
}

static void vrc6_set_chr(int slot, uint8_t value)
{
   vrc6_chr[slot] = value;
   // Without character ROM the value is still kept for the state, but nothing is mapped.
   if (global_rom.chr_bank_count > 0)
      ppu_set_chr_rom_page(slot * PPU_PAGE_SIZE, value);
}

void vrc6_write(uint16_t address, uint8_t value)
{
   // Bits 0 and 1 trade places: $D001 becomes $D002, while $B000 and $B003 stay. The sound unit
   // gets the exchanged address too.
   if (vrc6_swapped)
      address = (uint16_t)((address & ~3) | ((address & 1) << 1) | ((address >> 1) & 1));

   switch (address & 0xF00F) {
   case 0x8000:
      vrc6_prg16 = value;
      vrc6_update_prg(0);
      break;
   case 0xB003: {
      static const int codes[4] = {PPU_MIRRORING_VERTICAL, PPU_MIRRORING_HORIZONTAL, PPU_MIRRORING_ONE_SCREEN_A,
                                   PPU_MIRRORING_ONE_SCREEN_B};
      ppu_set_mirroring(codes[(value >> 2) & 3]);
      break;
   }
   case 0xC000:
      vrc6_prg8 = value;
      vrc6_update_prg(1);
      break;
   case 0xD000:
   case 0xD001:
   case 0xD002:
   case 0xD003:
      vrc6_set_chr(address & 3, value);
      break;
   case 0xE000:
   case 0xE001:
   case 0xE002:
   case 0xE003:
      vrc6_set_chr(4 + (address & 3), value);
      break;
   case 0xF000:
      vrc6_irq_latch = value;
      break;
   case 0xF001:
      vrc6_irq_control = value & 3;
      if (vrc6_irq_control & 2)
         vrc6_irq_counter = vrc6_irq_latch;
      break;
   case 0xF002:
      // Bit 0 is copied to bit 1: control 1 or 3 becomes 3, control 2 becomes 0. The counter is
      // not reloaded.
      vrc6_irq_control = (vrc6_irq_control & 1) ? (vrc6_irq_control | 2) : 0;
      break;
   default:
      break;
   }

   // The sound registers among them: the sound unit sorts out its own.
   papu_write_exsound(address, value);
}

int vrc6_clock_line(int)
{
   if (!(vrc6_irq_control & 2))
      return CPU_INTERRUPT_NONE;
   // Counts up to 0xFF, then reloads, so the interval is 256 minus the latch: with 0xF0, fifteen
   // calls reach 0xFF and the sixteenth interrupts.
   if (vrc6_irq_counter == 0xFF) {
      vrc6_irq_counter = vrc6_irq_latch;
      return CPU_INTERRUPT_IRQ;
   }
   vrc6_irq_counter++;
   return CPU_INTERRUPT_NONE;
}

static void vrc6_reset(void)
{
   vrc6_prg16 = 0;
   vrc6_update_prg(0);
   mmc_map_prg_last_16k(0xC000);
   // The 8 KB bank before the last, which is the first half of the last 16 KB: with 8 banks of 16
   // KB it is 14.
   vrc6_prg8 = (uint8_t)(2 * global_rom.prg_bank_count - 2);
   vrc6_update_prg(1);
}

// The sound unit's reset forgets the chip; select it again.
static void vrc6_restore(void)
{
   papu_set_exsound(APU_EXSOUND_VRC6);
}

static int vrc6_start(int swapped)
{
   vrc6_swapped = (uint8_t)swapped;
   vrc6_reset();
   mmc_set_write_handler(0x8000, vrc6_write);
   mmc_line_end_hook = vrc6_clock_line;
   mmc_restore_hook = vrc6_restore;
   papu_set_exsound(APU_EXSOUND_VRC6);
   return 0;
}

static int vrc6_init(void)
{
   return vrc6_start(0);
}

static int vrc6v_init(void)
{
   return vrc6_start(1);
}

static void vrc6_apply_state(void)
{
   vrc6_irq_control &= 3;
   vrc6_update_prg(0);
   vrc6_update_prg(1);
   for (int n = 0; n < 8; n++)
      vrc6_set_chr(n, vrc6_chr[n]);
}

// vrc6_swapped is left out, since the board's own init sets it.
static const board_fields VRC6_STATE = {
   {&vrc6_irq_counter, &vrc6_irq_latch, &vrc6_irq_control, &vrc6_prg16, &vrc6_prg8, &vrc6_chr[0], &vrc6_chr[1],
    &vrc6_chr[2], &vrc6_chr[3], &vrc6_chr[4], &vrc6_chr[5], &vrc6_chr[6], &vrc6_chr[7]},
   vrc6_apply_state,
   {__LINE__, VRC6_SOURCE},
};

static void vrc6_save_state(PACKFILE *file, int) { board_state_save_fields(file, VRC6_STATE); }
static void vrc6_load_state(PACKFILE *file, int) { board_state_load_fields(file, VRC6_STATE); }

const mapper mmc_vrc6_mapper = {
   24, "Konami VRC6 + ExSound", vrc6_init, vrc6_reset, "VRC6", vrc6_save_state, vrc6_load_state,
};

const mapper mmc_vrc6v_mapper = {
   26, "Konami VRC6V + ExSound", vrc6v_init, vrc6_reset, "VRC6V", vrc6_save_state, vrc6_load_state,
};
