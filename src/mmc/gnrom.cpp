// GNROM: one latch for a 32 KB programme bank and an 8 KB pattern bank.
#include "mmc/gnrom.h"

#include "core/ppu_memory.h"
#include "core/rom.h"
#include "mmc/board.h"
#include "mmc/board_state.h"

uint8_t gnrom_register = 0;

static const char GNROM_SOURCE[] = "include/mmc/gnrom";

void gnrom_write(uint16_t, uint8_t value)
{
   gnrom_register = value;
   mmc_map_prg_32k(0x8000, (value >> 4) & 0x0F);
   mmc_map_chr_8k(value & 0x0F);
}

// The register is left as it is.
static void gnrom_reset(void)
{
   mmc_map_prg_32k(0x8000, 0);
   mmc_map_chr_8k(0);
}

static int gnrom_init(void)
{
   // The board needs character ROM; the caller says why it stopped.
   if (mmc_chr_is_ram)
      return -1;
   gnrom_reset();
   mmc_set_write_handler(0x8000, gnrom_write);
   return 0;
}

// The register, written back through the port on a load.
static const board_registers GNROM_STATE = {gnrom_write, {0x8000}, {&gnrom_register}, {__LINE__, GNROM_SOURCE}};

static void gnrom_save_state(PACKFILE *file, int) { board_state_save_registers(file, GNROM_STATE); }
static void gnrom_load_state(PACKFILE *file, int) { board_state_load_registers(file, GNROM_STATE); }

const mapper mmc_gnrom_mapper = {
   66, "GNROM", gnrom_init, gnrom_reset, "GNROM", gnrom_save_state, gnrom_load_state,
};
