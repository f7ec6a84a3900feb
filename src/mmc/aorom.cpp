// AOROM: 32 KB programme banks and one-screen mirroring, pattern RAM.
#include "mmc/aorom.h"

#include "core/ppu_memory.h"
#include "core/rom.h"
#include "mmc/board.h"
#include "mmc/board_state.h"

uint8_t aorom_register = 0;

static const char AOROM_SOURCE[] = "include/mmc/aorom";

void aorom_write(uint16_t, uint8_t value)
{
   aorom_register = value;
   ppu_set_mirroring((value & 0x10) ? PPU_MIRRORING_ONE_SCREEN_B : PPU_MIRRORING_ONE_SCREEN_A);
   mmc_map_prg_32k(0x8000, value & 0x0F);
}

// The register is left as it is.
static void aorom_reset(void)
{
   // The mirroring stays as the register last set it.
   mmc_map_prg_32k(0x8000, 0);
}

static int aorom_init(void)
{
   ppu_set_chr_ram();
   mmc_chr_is_ram = 1;
   // One screen at a time: only two name-table pages are ever in use.
   mmc_name_table_count = 2;
   ppu_set_mirroring(PPU_MIRRORING_ONE_SCREEN_A);
   mmc_map_prg_32k(0x8000, 0);
   mmc_set_write_handler(0x8000, aorom_write);
   return 0;
}

// The register, written back through the port on a load.
static const board_registers AOROM_STATE = {aorom_write, {0x8000}, {&aorom_register}, {__LINE__, AOROM_SOURCE}};

static void aorom_save_state(PACKFILE *file, int) { board_state_save_registers(file, AOROM_STATE); }
static void aorom_load_state(PACKFILE *file, int) { board_state_load_registers(file, AOROM_STATE); }

const mapper mmc_aorom_mapper = {
   7, "AOROM", aorom_init, aorom_reset, "AOROM", aorom_save_state, aorom_load_state,
};
