// MMC2 and MMC4: latch-switched pattern tables.
#include "mmc/mmc2.h"

#include "core/ppu_memory.h"
#include "core/rom.h"
#include "mmc/board.h"
#include "mmc/board_state.h"

// Register writes store bank numbers and remap at once, while mmc2_update_latch, called through
// the pattern-latch hook, flips one table's latch and remaps that table from the register it now
// picks. Both boards share these globals and the write handler, so mmc2_is_mmc4 decides how the
// programme register is mapped. Each init sets that flag, resets the banks and only then installs
// the handlers. After a state load, mmc2_apply_state rebuilds the mappings from the fields.
uint8_t mmc2_prg_register = 0;
uint8_t mmc2_latches[2] = {1, 1};
uint8_t mmc2_chr_registers[4];
uint8_t mmc2_is_mmc4 = 0;

static void mmc2_map_table(int table)
{
   mmc_map_chr_4k(table, mmc2_chr_registers[2 * table + mmc2_latches[table]]);
}

static void mmc2_map_prg_register(void)
{
   if (mmc2_is_mmc4)
      mmc_map_prg_16k_bank(0x8000, mmc2_prg_register);
   else
      mmc_map_prg_8k(0x8000, mmc2_prg_register);
}

void mmc2_update_latch(int ppu_address)
{
   if (ppu_address < 0 || ppu_address >= 0x2000)
      return;
   // Address bits 4-11 are the tile number and bit 12 is the table: $0FD8 is tile $FD of table 0,
   // $1FE0 is tile $FE of table 1.
   int tile = (ppu_address >> 4) & 0xFF;
   if (tile != 0xFD && tile != 0xFE)
      return;
   int table = ppu_address >> 12;
   uint8_t latch = tile == 0xFD ? 0 : 1;
   // Repeated fetches of the same tile stop here, so a remap happens only when the latch flips.
   if (latch == mmc2_latches[table])
      return;
   mmc2_latches[table] = latch;
   mmc2_map_table(table);
}

// Register CHR reg is shown at once when its table's latch selects it.
static void mmc2_set_chr_register(int reg, uint8_t value)
{
   mmc2_chr_registers[reg] = value;
   int table = reg >> 1;
   // Register 3 belongs to table 1 with latch 1. While that latch is 0 the value is just stored,
   // and it shows once the latch flips.
   if (mmc2_latches[table] == (reg & 1))
      mmc2_map_table(table);
}

void mmc2_write(uint16_t address, uint8_t value)
{
   switch (address >> 12) {
   case 0xA:
      // The same bank again maps nothing (and re-arms no patches).
      if (value != mmc2_prg_register) {
         mmc2_prg_register = value;
         mmc2_map_prg_register();
      }
      break;
   case 0xB: mmc2_set_chr_register(0, value); break;
   case 0xC: mmc2_set_chr_register(1, value); break;
   case 0xD: mmc2_set_chr_register(2, value); break;
   case 0xE: mmc2_set_chr_register(3, value); break;
   case 0xF:
      ppu_set_mirroring((value & 1) ? PPU_MIRRORING_HORIZONTAL : PPU_MIRRORING_VERTICAL);
      break;
   }
}

static void mmc2_reset_chr(void)
{
   // The latches and registers must be set before the mapping calls, which read both.
   mmc2_latches[0] = mmc2_latches[1] = 1;
   for (uint8_t &reg : mmc2_chr_registers)
      reg = 0;
   mmc2_map_table(0);
   mmc2_map_table(1);
}

static void mmc2_reset(void)
{
   mmc2_prg_register = 0;
   mmc_map_prg_8k(0x8000, 0);
   // With eight 16 KB banks there are sixteen 8 KB banks, and 2 * 8 - 3 = 13 is the third-last.
   mmc_map_prg_8k(0xA000, 2 * global_rom.prg_bank_count - 3);
   mmc_map_prg_last_16k(0xC000);
   mmc2_reset_chr();
}

static void mmc4_reset(void)
{
   mmc2_prg_register = 0;
   mmc_map_prg_16k_bank(0x8000, 0);
   mmc_map_prg_last_16k(0xC000);
   mmc2_reset_chr();
}

// $8000-$9FFF keeps the scratch area mmc_init installed.
static void mmc2_install(void)
{
   cpu_map_write_window(0xA000, 0x6000, nullptr, mmc2_write);
   mmc_chr_latch_hook = mmc2_update_latch;
}

static int mmc2_init(void)
{
   if (mmc_chr_is_ram)
      return -1;
   mmc2_is_mmc4 = 0;
   mmc2_reset();
   mmc2_install();
   return 0;
}

static int mmc4_init(void)
{
   if (global_rom.chr_bank_count < 1)
      return -1;
   mmc2_is_mmc4 = 1;
   mmc4_reset();
   mmc2_install();
   return 0;
}

// A latch is one bit; anything else would index past the registers.
static void mmc2_apply_state(void)
{
   mmc2_latches[0] &= 1;
   mmc2_latches[1] &= 1;
   // The bank size used here depends on mmc2_is_mmc4, which is not among the saved fields and
   // keeps the value set by init.
   mmc2_map_prg_register();
   mmc2_map_table(0);
   mmc2_map_table(1);
}

static const board_fields MMC2_STATE = {
   {&mmc2_prg_register, &mmc2_latches[0], &mmc2_latches[1], &mmc2_chr_registers[0], &mmc2_chr_registers[1],
    &mmc2_chr_registers[2], &mmc2_chr_registers[3]},
   mmc2_apply_state,
   BOARD_STATE_UNGUARDED,
};

static void mmc2_save_state(PACKFILE *file, int) { board_state_save_fields(file, MMC2_STATE); }
static void mmc2_load_state(PACKFILE *file, int) { board_state_load_fields(file, MMC2_STATE); }

const mapper mmc_mmc2_mapper = {
   9, "MMC2", mmc2_init, mmc2_reset, "MMC2", mmc2_save_state, mmc2_load_state,
};

const mapper mmc_mmc4_mapper = {
   10, "MMC4", mmc4_init, mmc4_reset, "MMC4", mmc2_save_state, mmc2_load_state,
};
