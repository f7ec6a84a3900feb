// MMC1: serial register port, switchable programme and pattern banking.
#include "mmc/mmc1.h"

#include "core/ppu_memory.h"
#include "core/rom.h"
#include "mmc/board.h"
#include "mmc/board_state.h"

uint8_t mmc1_registers[4];
uint8_t mmc1_shift_value;
uint8_t mmc1_shift_count;
uint8_t mmc1_last_register;
uint8_t mmc1_outer_bank;
uint8_t mmc1_prg_low;
uint8_t mmc1_prg_high;

enum {
   MMC1_FIX_C000 = 0x04,   // in 16 KB mode: $C000 fixed to the last bank
   MMC1_PRG_16K = 0x08,    // 16 KB programme banking
   MMC1_CHR_4K = 0x10,     // 4 KB pattern banking
   MMC1_RESET_BIT = 0x80
};

static bool mmc1_chr_rom(void)
{
   return !mmc_chr_is_ram;
}

// Which 16 KB banks of the outer group sit at $8000 and $C000.
static void mmc1_update_low_high(void)
{
   uint8_t control = mmc1_registers[MMC1_CONTROL];
   uint8_t prg = mmc1_registers[MMC1_PRG];
   if (control & MMC1_PRG_16K) {
      if (control & MMC1_FIX_C000) {
         mmc1_prg_low = prg & 0x0F;
         mmc1_prg_high = (uint8_t)((global_rom.prg_bank_count - 1) & 0x0F);
      } else {
         mmc1_prg_low = 0;
         mmc1_prg_high = prg & 0x0F;
      }
   } else {
      mmc1_prg_low = prg & 0x0E;
      mmc1_prg_high = (uint8_t)(mmc1_prg_low + 1);
   }
}

// Large cartridges take the outer 256 KB group from bit 4 of the pattern
// registers.
static void mmc1_update_outer_bank(void)
{
   uint8_t control = mmc1_registers[MMC1_CONTROL];
   if (control & MMC1_CHR_4K) {
      mmc1_outer_bank = (mmc1_registers[MMC1_CHR0] >> 4) & 1;
      if ((control & MMC1_PRG_16K) && (mmc1_registers[MMC1_CHR1] & 0x10))
         mmc1_outer_bank += 2;
   } else {
      mmc1_outer_bank = (mmc1_registers[MMC1_CHR0] & 0x10) ? 3 : 0;
   }
}

static void mmc1_map_prg(void)
{
   mmc_map_prg_16k_bank(0x8000, mmc1_outer_bank * 16 + mmc1_prg_low);
   mmc_map_prg_16k_bank(0xC000, mmc1_outer_bank * 16 + mmc1_prg_high);
}

// 8 KB mode: the even 4 KB bank of CHR0 and the one after it.
static void mmc1_map_chr_8k(void)
{
   mmc_map_chr_8k((mmc1_registers[MMC1_CHR0] & 0xFE) / 2);
}

void mmc1_set_register(int reg, int value)
{
   reg &= 3;
   mmc1_registers[reg] = (uint8_t)value;
   bool chr_4k = mmc1_registers[MMC1_CONTROL] & MMC1_CHR_4K;

   switch (reg) {
   case MMC1_CONTROL:
      switch (value & 3) {
      case 0: ppu_set_mirroring(PPU_MIRRORING_ONE_SCREEN_A); break;
      case 1: ppu_set_mirroring(PPU_MIRRORING_ONE_SCREEN_B); break;
      case 2: ppu_set_mirroring(PPU_MIRRORING_VERTICAL); break;
      case 3: ppu_set_mirroring(PPU_MIRRORING_HORIZONTAL); break;
      }
      mmc1_update_low_high();
      mmc1_update_outer_bank();
      mmc1_map_prg();
      if (mmc1_chr_rom()) {
         if (chr_4k) {
            mmc_map_chr_4k(0, mmc1_registers[MMC1_CHR0]);
            mmc_map_chr_4k(1, mmc1_registers[MMC1_CHR1]);
         } else {
            mmc1_map_chr_8k();
         }
      }
      break;
   case MMC1_CHR0:
      mmc1_update_outer_bank();
      mmc1_map_prg();
      if (mmc1_chr_rom()) {
         if (chr_4k)
            mmc_map_chr_4k(0, mmc1_registers[MMC1_CHR0]);
         else
            mmc1_map_chr_8k();
      }
      break;
   case MMC1_CHR1:
      mmc1_update_outer_bank();
      mmc1_map_prg();
      if (mmc1_chr_rom() && chr_4k)
         mmc_map_chr_4k(1, mmc1_registers[MMC1_CHR1]);
      break;
   case MMC1_PRG:
      // The outer bank stays as the pattern registers last set it.
      mmc1_update_low_high();
      mmc1_map_prg();
      break;
   }
}

void mmc1_write(uint16_t address, uint8_t value)
{
   uint8_t reg = (address >> 13) & 3;

   // Bits collected for another register are lost.
   if (reg != mmc1_last_register) {
      mmc1_shift_value = 0;
      mmc1_shift_count = 0;
      mmc1_last_register = reg;
   }

   if (value & MMC1_RESET_BIT) {
      mmc1_shift_value = 0;
      mmc1_shift_count = 0;
      mmc1_set_register(MMC1_CONTROL, mmc1_registers[MMC1_CONTROL] | MMC1_PRG_16K | MMC1_FIX_C000);
      return;
   }

   mmc1_shift_value |= (uint8_t)((value & 1) << mmc1_shift_count);
   if (++mmc1_shift_count > 4) {
      uint8_t collected = mmc1_shift_value;
      mmc1_shift_value = 0;
      mmc1_shift_count = 0;
      mmc1_set_register(reg, collected);
   }
}

static void mmc1_reset(void)
{
   mmc1_set_register(MMC1_CONTROL, MMC1_PRG_16K | MMC1_FIX_C000);
   mmc1_set_register(MMC1_CHR0, 0);
   mmc1_set_register(MMC1_CHR1, 0);
   mmc1_set_register(MMC1_PRG, 0);
   if (mmc1_chr_rom())
      for (int slot = 0; slot < 8; slot++)
         ppu_set_chr_rom_page(slot * PPU_PAGE_SIZE, slot);
}

static int mmc1_init(void)
{
   if (!mmc1_chr_rom())
      ppu_set_chr_ram();
   mmc1_reset();
   mmc_set_write_handler(0x8000, mmc1_write);
   return 0;
}

// A saved shift state outside the port's range would let the next write
// shift past the register; it is kept in range. The four registers are
// applied in order, which restores the mirroring, the outer bank, both
// programme windows and the pattern slots.
static void mmc1_apply_state(void)
{
   mmc1_last_register &= 3;
   if (mmc1_shift_count > 4)
      mmc1_shift_count = 0;
   for (int reg = 0; reg < 4; reg++)
      mmc1_set_register(reg, mmc1_registers[reg]);
}

static const board_fields MMC1_STATE = {
   {&mmc1_last_register, &mmc1_shift_value, &mmc1_shift_count, &mmc1_registers[0], &mmc1_registers[1],
    &mmc1_registers[2], &mmc1_registers[3]},
   mmc1_apply_state,
   BOARD_STATE_UNGUARDED,
};

static void mmc1_save_state(PACKFILE *file, int) { board_state_save_fields(file, MMC1_STATE); }
static void mmc1_load_state(PACKFILE *file, int) { board_state_load_fields(file, MMC1_STATE); }

const mapper mmc_mmc1_mapper = {
   1, "MMC1", mmc1_init, mmc1_reset, "MMC1", mmc1_save_state, mmc1_load_state,
};
