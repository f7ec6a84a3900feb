// Helpers shared by the board modules: bank sizes, the mappings several
// boards make the same way, and the framing of a board's own state chunk.
#pragma once

#include <allegro.h>
#include <cstdint>

enum { MMC_BANK_8K = 0x2000, MMC_BANK_16K = 0x4000 };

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

// Reads count bytes of a board's nested chunk; false when the chunk is
// shorter, and then nothing should be applied.
bool mmc_read_bytes(PACKFILE *chunk, uint8_t *bytes, int count);

// Opens a board's nested chunk in file, for the boards whose state
// operations guard their file: a missing file is a broken assumption (the
// program ends), a chunk that cannot be opened a survivable fault (null is
// returned and the board saves or loads nothing). line and source name the
// check in the message box.
PACKFILE *mmc_open_guarded_chunk(PACKFILE *file, int line, const char *source);

// The refusal of boards that need character ROM: the code-fault message box
// naming the check, and -1.
int mmc_refuse_chr_ram(int line, const char *source);
