// Mappings shared by the boards.
#include "mmc/board.h"

#include "core/ppu_memory.h"
#include "core/rom.h"
#include "mmc/mmc.h"

void mmc_map_prg_16k_bank(int address, int bank)
{
   unsigned mapped = global_rom.prg_bank_map[(unsigned)bank & global_rom.prg_bank_mask];
   mmc_map_prg_16k(address, global_rom.prg_data + mapped * MMC_BANK_16K);
}

void mmc_map_prg_last_16k(int address)
{
   mmc_map_prg_16k(address, global_rom.prg_data + (global_rom.prg_bank_count - 1) * MMC_BANK_16K);
}

void mmc_map_prg_second_last_8k(int address)
{
   // The same mapping as mmc_map_prg_8k, onto a bank found by its position:
   // with a programme size that is not a power of two this is not the bank
   // the map would give for the same number.
   cpu_map_read_window(address & 0xE000, MMC_BANK_8K,
                       global_rom.prg_data + (global_rom.prg_bank_count - 1) * MMC_BANK_16K, cpu_read_mapped);
}

void mmc_map_chr_8k(int bank)
{
   for (int slot = 0; slot < 8; slot++)
      ppu_set_chr_rom_page(slot * PPU_PAGE_SIZE, bank * 8 + slot);
}

void mmc_map_chr_4k(int table, int bank)
{
   for (int i = 0; i < 4; i++)
      ppu_set_chr_rom_page((table * 4 + i) * PPU_PAGE_SIZE, bank * 4 + i);
}

