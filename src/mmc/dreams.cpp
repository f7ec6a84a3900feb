// Color Dreams: one latch for a 32 KB programme bank and an 8 KB pattern bank.
#include "mmc/dreams.h"

#include "core/ppu_memory.h"
#include "core/rom.h"
#include "mmc/board.h"
#include "mmc/board_state.h"

uint8_t dreams_register = 0;

static const char DREAMS_SOURCE[] = "include/mmc/dreams";

void dreams_write(uint16_t, uint8_t value)
{
   dreams_register = value;
   mmc_map_prg_32k(0x8000, value & 0x0F);
   mmc_map_chr_8k((value >> 4) & 7);
}

// The register is left as it is.
static void dreams_reset(void)
{
   mmc_map_prg_32k(0x8000, 0);
   mmc_map_chr_8k(0);
}

static int dreams_init(void)
{
   // The board needs character ROM; the caller says why it stopped.
   if (mmc_chr_is_ram)
      return -1;
   dreams_reset();
   mmc_set_write_handler(0x8000, dreams_write);
   return 0;
}

// The register, written back through the port on a load.
static const board_registers DREAMS_STATE = {dreams_write, {0x8000}, {&dreams_register}, {__LINE__, DREAMS_SOURCE}};

static void dreams_save_state(PACKFILE *file, int) { board_state_save_registers(file, DREAMS_STATE); }
static void dreams_load_state(PACKFILE *file, int) { board_state_load_registers(file, DREAMS_STATE); }

const mapper mmc_dreams_mapper = {
   11, "Color Dreams", dreams_init, dreams_reset, "DREAMS", dreams_save_state, dreams_load_state,
};
