// CNROM: fixed 32 KB, switchable 8 KB pattern bank.
#include "mmc/cnrom.h"

#include "core/ppu_memory.h"
#include "core/rom.h"
#include "mmc/board.h"
#include "mmc/board_state.h"

uint8_t cnrom_register = 0;

static const char CNROM_SOURCE[] = "include/mmc/cnrom";

void cnrom_write(uint16_t, uint8_t value)
{
   cnrom_register = value;
   mmc_map_chr_8k(value & 0x1F);
}

// The register is left as it is.
static void cnrom_reset(void)
{
   mmc_map_prg_32k(0x8000, 0);
   mmc_map_chr_8k(0);
}

static int cnrom_init(void)
{
   // The board needs character ROM; the caller says why it stopped.
   if (mmc_chr_is_ram)
      return -1;
   cnrom_reset();
   mmc_set_write_handler(0x8000, cnrom_write);
   return 0;
}

// The register, written back through the port on a load.
static const board_registers CNROM_STATE = {cnrom_write, {0x8000}, {&cnrom_register}, {__LINE__, CNROM_SOURCE}};

static void cnrom_save_state(PACKFILE *file, int) { board_state_save_registers(file, CNROM_STATE); }
static void cnrom_load_state(PACKFILE *file, int) { board_state_load_registers(file, CNROM_STATE); }

const mapper mmc_cnrom_mapper = {
   3, "CNROM", cnrom_init, cnrom_reset, "CNROM", cnrom_save_state, cnrom_load_state,
};
