// UNROM: switchable 16 KB at $8000, the last 16 KB fixed, pattern RAM.
#include "mmc/unrom.h"

#include "core/ppu_memory.h"
#include "core/rom.h"
#include "mmc/board.h"
#include "mmc/board_state.h"

uint8_t unrom_register = 0;

static const char UNROM_SOURCE[] = "include/mmc/unrom";

void unrom_write(uint16_t, uint8_t value)
{
   unrom_register = value;
   mmc_map_prg_16k_bank(0x8000, value);
}

// The register is left as it is.
static void unrom_reset(void)
{
   mmc_map_prg_16k_bank(0x8000, 0);
   mmc_map_prg_16k_bank(0xC000, global_rom.prg_bank_count - 1);
}

static int unrom_init(void)
{
   // The board has no character ROM wired: any in the image is ignored.
   ppu_set_chr_ram();
   mmc_chr_is_ram = 1;
   unrom_reset();
   mmc_set_write_handler(0x8000, unrom_write);
   return 0;
}

// The register, written back through the port on a load.
static const board_registers UNROM_STATE = {unrom_write, {0x8000}, {&unrom_register}, {__LINE__, UNROM_SOURCE}};

static void unrom_save_state(PACKFILE *file, int) { board_state_save_registers(file, UNROM_STATE); }
static void unrom_load_state(PACKFILE *file, int) { board_state_load_registers(file, UNROM_STATE); }

const mapper mmc_unrom_mapper = {
   2, "UNROM", unrom_init, unrom_reset, "UNROM", unrom_save_state, unrom_load_state,
};
