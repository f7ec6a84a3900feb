// The cartridge record and the iNES loader.
#pragma once

#include <cstdint>

struct mapper;

enum { ROM_FILE_NAME_SIZE = 1024 };

struct rom {
   const ::mapper *mapper;
   uint8_t *trainer_data;
   uint8_t *prg_data;
   uint8_t *chr_data;
   uint32_t trainer_checksum;
   uint32_t prg_checksum;
   uint32_t chr_checksum;
   uint8_t *chr_decoded;
   uint8_t *chr_opacity;
   int prg_bank_count;
   int chr_bank_count;
   uint8_t header_flags_6;
   uint8_t header_flags_7;
   int mapper_id;
   uint8_t chr_bank_mask;
   uint8_t chr_bank_map[256];
   uint8_t prg_bank_mask;
   uint8_t prg_bank_map[256];
   uint8_t has_battery;
   char file_name[ROM_FILE_NAME_SIZE];
};

extern rom global_rom;

// Loads an iNES image, plain, gzip-compressed or the first member of a ZIP
// archive (any path ending in ".zip", in any letter case). Returns 0 on
// success. Plain and gzip images: 1 cannot open / not an iNES header, 2 no
// programme banks, 3-5 out of memory for the trainer, programme or character
// ROM. ZIP archives: 1 cannot open / no member, 2 not an iNES header, 3 no
// programme banks, 4-6 out of memory.
int rom_load(const char *path, rom *record);
// Why the path names nothing a cartridge can be read from (missing, a
// folder, a FIFO or another file that is not a regular one, unreadable), as
// text for the user; null when it names a readable regular file. Never
// waits: a FIFO without a writer is refused, not opened. rom_load refuses
// such a path with code 1.
const char *rom_path_problem(const char *path);
int rom_load_zip(const char *path, rom *record);
// Frees the buffers of a record; it is empty afterwards.
void rom_free(rom *record);

// Programme ROM buffer: builds the bank mask and map, then allocates the
// banks filled with 0xFF. Returns prg_data or null.
uint8_t *prg_rom_alloc(rom *record);
void prg_rom_free(rom *record);

// Builds the mask and 256-entry map that fold a requested bank number onto
// one of count banks (1-255): the map's size is count rounded up to a power
// of two, and the entries past count repeat the highest banks in blocks
// that follow the set bits of the shortfall.
void rom_build_bank_map(int count, uint8_t *mask, uint8_t map[256]);
