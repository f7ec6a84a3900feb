// Sunsoft mapper #4: pattern and programme banks, name tables from ROM.
#include "mmc/sunsoft4.h"

#include "core/ppu_memory.h"
#include "core/rom.h"
#include "mmc/board.h"
#include "mmc/board_state.h"

static const char SUNSOFT4_SOURCE[] = "include/mmc/sunsoft4";

uint8_t sunsoft4_prg = 0;
uint8_t sunsoft4_chr[4];
uint8_t sunsoft4_nt[2];
uint8_t sunsoft4_control = 0;

// Set once the name tables have been applied from the registers since the
// cartridge started; until then the loader's mirroring stands.
static bool sunsoft4_name_tables_applied = false;

// Bits 0, 1 and 4 are the ones sunsoft4_update_name_tables tests; a change in the other bits needs
// no remapping.
enum { SUNSOFT4_CONTROL_BITS = 0x13 };

static void sunsoft4_map_prg(void)
{
   mmc_map_prg_16k_bank(0x8000, sunsoft4_prg);
}

// The register counts 2 KB units, so it is doubled to get two consecutive 1 KB pages: n = 1
// holding 5 puts ROM pages 10 and 11 into slots 2 and 3.
static void sunsoft4_map_chr(int n)
{
   ppu_set_chr_rom_page(2 * n * PPU_PAGE_SIZE, 2 * sunsoft4_chr[n]);
   ppu_set_chr_rom_page((2 * n + 1) * PPU_PAGE_SIZE, 2 * sunsoft4_chr[n] + 1);
}

void sunsoft4_update_name_tables(void)
{
   sunsoft4_name_tables_applied = true;
   int control = sunsoft4_control;
   if (!(control & 0x10)) {
      if (control & 2)
         ppu_set_mirroring((control & 1) ? PPU_MIRRORING_ONE_SCREEN_B : PPU_MIRRORING_ONE_SCREEN_A);
      else
         ppu_set_mirroring((control & 1) ? PPU_MIRRORING_HORIZONTAL : PPU_MIRRORING_VERTICAL);
      return;
   }
   // Bit 7 is forced on, so name tables come from pages 128-255: a register value of 0x05 selects
   // page 0x85.
   int nt0 = sunsoft4_nt[0] | 0x80, nt1 = sunsoft4_nt[1] | 0x80;
   int slots[4];
   // Bits 0-1 give the same layouts as in the internal RAM case: one page everywhere, pairs side
   // by side (horizontal), or pairs above each other (vertical).
   if (control & 2) {
      int one = (control & 1) ? nt1 : nt0;
      slots[0] = slots[1] = slots[2] = slots[3] = one;
   } else if (control & 1) {
      slots[0] = slots[1] = nt0;
      slots[2] = slots[3] = nt1;
   } else {
      slots[0] = slots[2] = nt0;
      slots[1] = slots[3] = nt1;
   }
   for (int slot = 0; slot < 4; slot++)
      ppu_set_name_table_chr_rom(slot, slots[slot]);
}

void sunsoft4_write(uint16_t address, uint8_t value)
{
   switch (address & 0xF000) {
   case 0x8000:
   case 0x9000:
   case 0xA000:
   case 0xB000: {
      // The top address digit picks the register: $A123 gives 0x2123 >> 12 = 2.
      int n = (address - 0x8000) >> 12;
      sunsoft4_chr[n] = value;
      sunsoft4_map_chr(n);
      break;
   }
   case 0xC000:
      // Kept even while control bit 4 is clear; the value then shows once a control write sets
      // that bit.
      sunsoft4_nt[0] = value;
      sunsoft4_update_name_tables();
      break;
   case 0xD000:
      sunsoft4_nt[1] = value;
      sunsoft4_update_name_tables();
      break;
   case 0xE000:
      // A write that changes none of the used bits is dropped whole, so
      // sunsoft4_name_tables_applied is not set by it either.
      if ((sunsoft4_control & SUNSOFT4_CONTROL_BITS) == (value & SUNSOFT4_CONTROL_BITS))
         break;
      sunsoft4_control = value;
      sunsoft4_update_name_tables();
      break;
   default:
      sunsoft4_prg = value;
      sunsoft4_map_prg();
      break;
   }
}

// Only the programme windows go back to their start; the pattern, name-table and control registers
// keep their values.
static void sunsoft4_reset(void)
{
   sunsoft4_prg = 0;
   sunsoft4_map_prg();
   mmc_map_prg_last_16k(0xC000);
}

// The PPU's reset puts the loader's mirroring back; the game's choice of
// name tables, once made, is applied again over it.
static void sunsoft4_restore(void)
{
   if (sunsoft4_name_tables_applied)
      sunsoft4_update_name_tables();
}

static int sunsoft4_init(void)
{
   // The board needs character ROM; the caller says why it stopped.
   if (mmc_chr_is_ram)
      return -1;
   sunsoft4_nt[0] = sunsoft4_nt[1] = 0;
   // Seeded from the loader's mirroring, so a first control write asking for the same layout
   // counts as no change.
   sunsoft4_control = ppu_get_mirroring() != PPU_MIRRORING_VERTICAL ? 1 : 0;
   sunsoft4_name_tables_applied = false;
   for (int n = 0; n < 4; n++)
      sunsoft4_chr[n] = (uint8_t)n;
   // Matches the registers just set: bank 3, for one, covers pages 6 and 7.
   for (int slot = 0; slot < 8; slot++)
      ppu_set_chr_rom_page(slot * PPU_PAGE_SIZE, slot);
   sunsoft4_reset();
   mmc_set_write_handler(0x8000, sunsoft4_write);
   mmc_restore_hook = sunsoft4_restore;
   return 0;
}

// Rebuilds the mappings that follow from the registers. The $C000 window depends on none of them
// and is left alone.
static void sunsoft4_apply_state(void)
{
   sunsoft4_map_prg();
   for (int n = 0; n < 4; n++)
      sunsoft4_map_chr(n);
   sunsoft4_update_name_tables();
}

// __LINE__ takes the number of its own row, so it shifts when lines are added or removed above.
static const board_fields SUNSOFT4_STATE = {
   {&sunsoft4_prg, &sunsoft4_chr[0], &sunsoft4_chr[1], &sunsoft4_chr[2], &sunsoft4_chr[3], &sunsoft4_control,
    &sunsoft4_nt[0], &sunsoft4_nt[1]},
   sunsoft4_apply_state,
   {__LINE__, SUNSOFT4_SOURCE},
};

static void sunsoft4_save_state(PACKFILE *file, int) { board_state_save_fields(file, SUNSOFT4_STATE); }
static void sunsoft4_load_state(PACKFILE *file, int) { board_state_load_fields(file, SUNSOFT4_STATE); }

const mapper mmc_sunsoft4_mapper = {
   68, "Sunsoft mapper #4", sunsoft4_init, sunsoft4_reset, "SUNSOFT4", sunsoft4_save_state,
   sunsoft4_load_state,
};
