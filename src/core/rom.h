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

int rom_load(const char *path, rom *record);
void rom_free(rom *record);
