// NINA-001: registers at $7FFD-$7FFF and a programme latch on $8000-$FFFF.
#include "mmc/nina.h"

#include "core/ppu_memory.h"
#include "core/rom.h"
#include "mmc/board.h"
#include "mmc/board_state.h"

// Bank values are kept in three registers and mapped as soon as they are written. A write to $7FFD
// is passed on to nina_write_prg, which also handles $8000-$FFFF, so both routes share one
// register. Loading a state replays the saved values through nina_write, which restores the
// mappings along with the registers.
uint8_t nina_prg_register = 0;
uint8_t nina_chr_registers[2];

static const char NINA_SOURCE[] = "include/mmc/nina";

static void nina_map_chr(void)
{
   // Pattern RAM has no banks to select here, so its mapping is left alone.
   if (mmc_chr_is_ram)
      return;
   mmc_map_chr_4k(0, nina_chr_registers[0]);
   mmc_map_chr_4k(1, nina_chr_registers[1]);
}

void nina_write_prg(uint16_t, uint8_t value)
{
   nina_prg_register = value;
   mmc_map_prg_32k(0x8000, value);
}

// $7800-$7FFF: the work RAM behind it no longer takes writes.
void nina_write(uint16_t address, uint8_t value)
{
   switch (address) {
   case 0x7FFD:
      nina_write_prg(address, value);
      break;
   case 0x7FFE:
   case 0x7FFF: {
      int table = address - 0x7FFE;
      // The value is stored even when the cartridge has pattern RAM, so the saved registers still
      // match what was written.
      nina_chr_registers[table] = value;
      if (!mmc_chr_is_ram)
         mmc_map_chr_4k(table, value);
      break;
   }
   default:
      break;
   }
}

static void nina_reset(void)
{
   nina_prg_register = 0;
   mmc_map_prg_32k(0x8000, 0);
   // Starting at banks 0 and 1 shows the first 8 KB of pattern ROM in order.
   nina_chr_registers[0] = 0;
   nina_chr_registers[1] = 1;
   nina_map_chr();
}

static int nina_init(void)
{
   nina_reset();
   cpu_map_write_window(0x7800, CPU_PAGE_SIZE, nullptr, nina_write);
   mmc_set_write_handler(0x8000, nina_write_prg);
   return 0;
}

// The three registers, written back through the ports on a load.
static const board_registers NINA_STATE = {
   nina_write, {0x7FFD, 0x7FFE, 0x7FFF}, {&nina_prg_register, &nina_chr_registers[0], &nina_chr_registers[1]},
   {__LINE__, NINA_SOURCE}};

static void nina_save_state(PACKFILE *file, int) { board_state_save_registers(file, NINA_STATE); }
static void nina_load_state(PACKFILE *file, int) { board_state_load_registers(file, NINA_STATE); }

const mapper mmc_nina_mapper = {
   34, "NINA-001", nina_init, nina_reset, "NINA", nina_save_state, nina_load_state,
};
