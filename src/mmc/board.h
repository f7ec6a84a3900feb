// Helpers shared by the board modules: the mappings several boards make the
// same way, and the refusal of character RAM.
#pragma once

#include <cstdint>

// 16 KB programme bank number bank (through the cartridge's bank map) at the
// window holding address.
void mmc_map_prg_16k_bank(int address, int bank);
// The last 16 KB of the programme ROM by its position, not through the map.
void mmc_map_prg_last_16k(int address);
// The first 8 KB of that last 16 KB (the second-last 8 KB bank), directly.
void mmc_map_prg_second_last_8k(int address);
// 8 KB pattern bank bank as 1 KB banks 8 x bank + 0 to 7 into slots 0-7.
void mmc_map_chr_8k(int bank);
// 4 KB pattern bank bank as 1 KB banks 4 x bank + 0 to 3 into the four slots
// of pattern table table (0 or 1).
void mmc_map_chr_4k(int table, int bank);

