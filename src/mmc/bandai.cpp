// Bandai: pattern and programme banks, mirroring and the cycle counter.
#include "mmc/bandai.h"

#include "core/cpu.h"
#include "core/ppu_memory.h"
#include "core/rom.h"
#include "mmc/board.h"
#include "mmc/board_state.h"

// Keeps the registers of one board and turns writes to them into bank mappings, mirroring and a
// timed interrupt. bandai_init maps the starting banks and installs bandai_write and
// bandai_clock_line; from then on a write stores its value and maps it at once, while the line-end
// hook runs the counter down. The counter is loaded from the latch only by a write to register 10,
// so the latch can be changed without disturbing a running count. Saved states hold the registers,
// and loading derives the mappings from them again.
uint8_t bandai_chr[8];
uint8_t bandai_prg = 0;
uint16_t bandai_irq_latch = 0;
int bandai_irq_counter = 0;
uint8_t bandai_irq_enabled = 0;

// The state is six bytes of counter, latch, enable and programme bank, then eight pattern banks: 6
// + 8 = 14.
enum { BANDAI_CYCLES_PER_LINE = 114, BANDAI_STATE_SIZE = 14 };

static void bandai_map_prg(void)
{
   mmc_map_prg_16k_bank(0x8000, bandai_prg);
}

static void bandai_map_chr(void)
{
   // Without pattern ROM there is no page to map; the registers still keep their values.
   if (global_rom.chr_bank_count > 0)
      for (int slot = 0; slot < 8; slot++)
         ppu_set_chr_rom_page(slot * PPU_PAGE_SIZE, bandai_chr[slot]);
}

void bandai_write(uint16_t address, uint8_t value)
{
   // Only the low four bits count, so $6009 and $8019 both reach register 9.
   int reg = address & 0x0F;
   if (reg < 8) {
      bandai_chr[reg] = value;
      if (global_rom.chr_bank_count > 0)
         ppu_set_chr_rom_page(reg * PPU_PAGE_SIZE, value);
      return;
   }
   switch (reg) {
   case 8:
      bandai_prg = value;
      bandai_map_prg();
      break;
   case 9: {
      static const int codes[4] = {PPU_MIRRORING_VERTICAL, PPU_MIRRORING_HORIZONTAL, PPU_MIRRORING_ONE_SCREEN_A,
                                   PPU_MIRRORING_ONE_SCREEN_B};
      // The mask keeps the index inside the table: a value of 6 selects entry 2, one-screen A.
      ppu_set_mirroring(codes[value & 3]);
      break;
   }
   case 10:
      // Any write here withdraws a pending interrupt and reloads the counter, even one that
      // switches counting off.
      cpu_clear_interrupt(CPU_INTERRUPT_MMC);
      bandai_irq_enabled = value & 1;
      bandai_irq_counter = bandai_irq_latch;
      break;
   case 11:
      // Half of the latch changes at a time: $34 here and $12 to register 12 give $1234, in either
      // order.
      bandai_irq_latch = (uint16_t)((bandai_irq_latch & 0xFF00) | value);
      break;
   case 12:
      bandai_irq_latch = (uint16_t)((bandai_irq_latch & 0x00FF) | (value << 8));
      break;
   default:
      break;
   }
}

int bandai_clock_line(int)
{
   if (!bandai_irq_enabled)
      return CPU_INTERRUPT_NONE;
   // With a latch of 300 the counter goes 186, 72, then -42, so the third line end fires. Exactly
   // 0 fires too, and a latch of 0 fires at the first line end.
   int left = bandai_irq_counter - BANDAI_CYCLES_PER_LINE;
   if (left > 0) {
      bandai_irq_counter = left;
      return CPU_INTERRUPT_NONE;
   }
   // Fires once; held until a write to register 10 releases it.
   bandai_irq_enabled = 0;
   bandai_irq_counter = 0;
   return CPU_INTERRUPT_MMC;
}

static void bandai_reset(void)
{
   bandai_prg = 0;
   bandai_map_prg();
   // No register moves $C000, so this mapping stays while $8000 is switched.
   mmc_map_prg_last_16k(0xC000);
}

static int bandai_init(void)
{
   for (int n = 0; n < 8; n++)
      bandai_chr[n] = (uint8_t)n;
   bandai_map_chr();
   bandai_reset();
   // From now on writes to $6000-$7FFF reach the registers, not work RAM;
   // reads there still see work RAM.
   cpu_map_write_window(0x6000, 0x2000, nullptr, bandai_write);
   mmc_set_write_handler(0x8000, bandai_write);
   // mmc_init clears the hooks before it calls the board's init, so the hook has to be set here.
   mmc_line_end_hook = bandai_clock_line;
   return 0;
}

static void bandai_save_state(PACKFILE *file, int)
{
   // The byte order is the stored format and must match bandai_load_state; 16-bit values go low
   // byte first. The counter fits two bytes because it is loaded from a 16-bit latch and never
   // drops below 0.
   uint8_t bytes[BANDAI_STATE_SIZE] = {
      (uint8_t)(bandai_irq_counter & 0xFF), (uint8_t)((bandai_irq_counter >> 8) & 0xFF),
      (uint8_t)(bandai_irq_latch & 0xFF),   (uint8_t)(bandai_irq_latch >> 8),
      bandai_irq_enabled,                   bandai_prg,
   };
   for (int n = 0; n < 8; n++)
      bytes[6 + n] = bandai_chr[n];
   board_state_save(file, bytes, BANDAI_STATE_SIZE, BOARD_STATE_UNGUARDED);
}

static void bandai_load_state(PACKFILE *file, int)
{
   uint8_t bytes[BANDAI_STATE_SIZE];
   // Leaving here keeps the running registers and mappings untouched when the chunk is not whole.
   if (!board_state_load(file, bytes, BANDAI_STATE_SIZE, BOARD_STATE_UNGUARDED))
      return;
   bandai_irq_counter = bytes[0] | bytes[1] << 8;
   bandai_irq_latch = (uint16_t)(bytes[2] | bytes[3] << 8);
   bandai_irq_enabled = bytes[4] & 1;
   bandai_prg = bytes[5];
   for (int n = 0; n < 8; n++)
      bandai_chr[n] = bytes[6 + n];
   // Restoring the variables moves no bank by itself, so both mappings are made again from them.
   bandai_map_prg();
   bandai_map_chr();
}

const mapper mmc_bandai_mapper = {
   16, "Bandai", bandai_init, bandai_reset, "BANDAI", bandai_save_state, bandai_load_state,
};
