// FFE F3xxx: 16 KB at $8000 and an 8 KB pattern bank from one latch.
#include "mmc/ffe_f3.h"

#include "core/ppu_memory.h"
#include "core/rom.h"
#include "mmc/board.h"
#include "mmc/board_state.h"

uint8_t ffe_f3_register = 0;

void ffe_f3_write(uint16_t, uint8_t value)
{
   ffe_f3_register = value;
   mmc_map_prg_16k_bank(0x8000, value >> 3);
   mmc_map_chr_8k(value & 7);
}

// The register is left as it is.
static void ffe_f3_reset(void)
{
   mmc_map_prg_32k(0x8000, 0);
   mmc_map_chr_8k(0);
}

static int ffe_f3_init(void)
{
   // Refused without a message: the board needs character ROM.
   if (mmc_chr_is_ram)
      return -1;
   ffe_f3_reset();
   mmc_set_write_handler(0x8000, ffe_f3_write);
   return 0;
}

// The register, written back through the port on a load.
static const board_registers FFE_F3_STATE = {ffe_f3_write, {0x8000}, {&ffe_f3_register}, BOARD_STATE_UNGUARDED};

static void ffe_f3_save_state(PACKFILE *file, int) { board_state_save_registers(file, FFE_F3_STATE); }
static void ffe_f3_load_state(PACKFILE *file, int) { board_state_load_registers(file, FFE_F3_STATE); }

const mapper mmc_ffe_f3_mapper = {
   8, "FFE F3xxx", ffe_f3_init, ffe_f3_reset, "FFE_F3", ffe_f3_save_state, ffe_f3_load_state,
};
