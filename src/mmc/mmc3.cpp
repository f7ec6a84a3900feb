// MMC3: bank registers R0-R7 behind a bank-select port, and the line counter.
//
// The counter is clocked once at the end of every rendered line (and of the
// frame's last line, the pre-render line) while the background or the
// sprites are shown, rather than from the pattern address line.
#include "mmc/mmc3.h"

#include "core/machine.h"
#include "core/ppu.h"
#include "core/ppu_memory.h"
#include "core/rom.h"
#include "mmc/board.h"
#include "mmc/board_state.h"

uint8_t mmc3_bank_select = 0;
uint8_t mmc3_bank_index = 0;
uint8_t mmc3_chr_inversion = 0;
int mmc3_prg_swap_address = 0x8000;
uint8_t mmc3_banks[8];
uint8_t mmc3_a001_value = 0;
uint8_t mmc3_irq_counter = 0;
uint8_t mmc3_irq_latch = 0;
uint8_t mmc3_counter_running = 0;
uint8_t mmc3_irq_disabled = 1;

static bool mmc3_chr_rom(void)
{
   return !mmc_chr_is_ram;
}

void mmc3_update_chr(void)
{
   if (!mmc3_chr_rom())
      return;
   int v = mmc3_chr_inversion;
   ppu_set_chr_rom_page((v + 0) * PPU_PAGE_SIZE, mmc3_banks[0] & 0xFE);
   ppu_set_chr_rom_page((v + 1) * PPU_PAGE_SIZE, mmc3_banks[0] | 1);
   ppu_set_chr_rom_page((v + 2) * PPU_PAGE_SIZE, mmc3_banks[1] & 0xFE);
   ppu_set_chr_rom_page((v + 3) * PPU_PAGE_SIZE, mmc3_banks[1] | 1);
   ppu_set_chr_rom_page((4 - v) * PPU_PAGE_SIZE, mmc3_banks[2]);
   ppu_set_chr_rom_page((5 - v) * PPU_PAGE_SIZE, mmc3_banks[3]);
   ppu_set_chr_rom_page((6 - v) * PPU_PAGE_SIZE, mmc3_banks[4]);
   ppu_set_chr_rom_page((7 - v) * PPU_PAGE_SIZE, mmc3_banks[5]);
}

// The second-last 8 KB bank in the window R6 does not use, then R6 and R7.
static void mmc3_map_prg(void)
{
   mmc_map_prg_second_last_8k(mmc3_prg_swap_address == 0xC000 ? 0x8000 : 0xC000);
   mmc_map_prg_8k(mmc3_prg_swap_address, mmc3_banks[6]);
   mmc_map_prg_8k(0xA000, mmc3_banks[7]);
}

void mmc3_write(uint16_t address, uint8_t value)
{
   switch (address & 0xE001) {
   case 0x8000: {
      mmc3_bank_select = value;
      mmc3_bank_index = value & 7;
      uint8_t inversion = (value >> 5) & 4;
      if (mmc3_chr_rom() && inversion != mmc3_chr_inversion) {
         mmc3_chr_inversion = inversion;
         mmc3_update_chr();
      }
      int swap = (value & 0x40) ? 0xC000 : 0x8000;
      if (swap != mmc3_prg_swap_address) {
         mmc3_prg_swap_address = swap;
         mmc3_map_prg();
      }
      break;
   }
   case 0x8001: {
      int i = mmc3_bank_index;
      mmc3_banks[i] = value;
      int v = mmc3_chr_inversion;
      if (i < 2) {
         if (mmc3_chr_rom()) {
            ppu_set_chr_rom_page(((2 * i) ^ v) * PPU_PAGE_SIZE, value & 0xFE);
            ppu_set_chr_rom_page((((2 * i) ^ v) + 1) * PPU_PAGE_SIZE, value | 1);
         }
      } else if (i < 6) {
         if (mmc3_chr_rom())
            ppu_set_chr_rom_page(((i + 2) ^ v) * PPU_PAGE_SIZE, value);
      } else if (i == 6) {
         mmc_map_prg_8k(mmc3_prg_swap_address, value);
      } else {
         mmc_map_prg_8k(0xA000, value);
      }
      break;
   }
   case 0xA000:
      // A four-screen cartridge wires its own name-table RAM.
      if (!(global_rom.header_flags_6 & 0x08))
         ppu_set_mirroring((value & 1) ? PPU_MIRRORING_HORIZONTAL : PPU_MIRRORING_VERTICAL);
      break;
   case 0xA001:
      mmc3_a001_value = value & 0x80;
      break;
   case 0xC000:
      mmc3_irq_latch = value;
      if (!mmc3_counter_running)
         mmc3_irq_counter = value;
      break;
   case 0xC001:
      mmc3_counter_running = 0;
      mmc3_irq_counter = mmc3_irq_latch;
      break;
   case 0xE000:
      mmc3_irq_disabled = 1;
      cpu_clear_interrupt(CPU_INTERRUPT_MMC);
      if (!mmc3_counter_running)
         mmc3_irq_counter = mmc3_irq_latch;
      break;
   case 0xE001:
      mmc3_irq_disabled = 0;
      if (!mmc3_counter_running)
         mmc3_irq_counter = mmc3_irq_latch;
      break;
   }
}

int mmc3_clock_line(int line)
{
   if (line >= 240 && line != last_scanline)
      return CPU_INTERRUPT_NONE;
   if (!(ppu_mask & PPU_MASK_RENDERING))
      return CPU_INTERRUPT_NONE;

   if (mmc3_irq_counter != 0) {
      mmc3_irq_counter--;
      mmc3_counter_running = 1;
      return CPU_INTERRUPT_NONE;
   }

   mmc3_irq_counter = mmc3_irq_latch;
   if (mmc3_irq_disabled) {
      mmc3_counter_running = 1;
      return CPU_INTERRUPT_NONE;
   }
   // Held until a write to $E000 releases it.
   mmc3_counter_running = 0;
   return CPU_INTERRUPT_MMC;
}

static void mmc3_reset(void)
{
   mmc3_write(0x8000, 0);
   mmc3_write(0xA001, 0x80);
   mmc_map_prg_last_16k(0xC000);
   mmc3_banks[6] = 0;
   mmc3_banks[7] = 1;
   mmc3_map_prg();
   static const uint8_t chr_banks[6] = {0, 2, 4, 5, 6, 7};
   for (int i = 0; i < 6; i++)
      mmc3_banks[i] = chr_banks[i];
   mmc3_update_chr();
}

static int mmc3_init(void)
{
   mmc3_reset();
   mmc_set_write_handler(0x8000, mmc3_write);
   mmc3_irq_disabled = 1;
   mmc_line_end_hook = mmc3_clock_line;
   return 0;
}

// Bank select and $A001 go through the port, so that the swap and inversion
// bits take effect; then the second-last 8 KB bank, R6 and R7 and the
// pattern banks are mapped again.
static void mmc3_apply_state(void)
{
   mmc3_write(0x8000, mmc3_bank_select);
   mmc3_write(0xA001, mmc3_a001_value);
   mmc3_map_prg();
   mmc3_update_chr();
}

static const board_fields MMC3_STATE = {
   {&mmc3_bank_select, &mmc3_a001_value, &mmc3_irq_counter, &mmc3_irq_latch, &mmc3_irq_disabled,
    &mmc3_counter_running, &mmc3_banks[6], &mmc3_banks[7], &mmc3_banks[0], &mmc3_banks[1], &mmc3_banks[2],
    &mmc3_banks[3], &mmc3_banks[4], &mmc3_banks[5]},
   mmc3_apply_state,
   BOARD_STATE_UNGUARDED,
};

static void mmc3_save_state(PACKFILE *file, int) { board_state_save_fields(file, MMC3_STATE); }
static void mmc3_load_state(PACKFILE *file, int) { board_state_load_fields(file, MMC3_STATE); }

const mapper mmc_mmc3_mapper = {
   4, "MMC3", mmc3_init, mmc3_reset, "MMC3", mmc3_save_state, mmc3_load_state,
};
