// A synthetic cartridge for the board tests: every 8 KB programme bank is
// filled with its own number and every 1 KB character page with its own, so
// one byte read anywhere in a window or slot tells which bank is shown.
#pragma once

#include <allegro.h>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "core/cpu.h"
#include "core/ppu_memory.h"
#include "core/rom.h"
#include "mmc/mmc.h"
#include "test_support.h"

// Puts the synthetic cartridge in global_rom (prg_banks x 16 KB, chr_banks x
// 8 KB or 0 for pattern RAM, on iNES board mapper_id) and builds a fresh
// memory map; the board is not started.
inline void board_fixture_load(int mapper_id, int prg_banks, int chr_banks, uint8_t flags_6)
{
   rom_free(&global_rom);
   std::memset(&global_rom, 0, sizeof global_rom);
   global_rom.mapper_id = mapper_id;
   global_rom.prg_bank_count = prg_banks;
   global_rom.chr_bank_count = chr_banks;
   global_rom.header_flags_6 = flags_6;
   if (!prg_rom_alloc(&global_rom))
      ADD_FAILURE() << "no programme ROM";
   for (int bank = 0; bank < prg_banks * 2; bank++)
      std::memset(global_rom.prg_data + bank * 0x2000, bank, 0x2000);
   if (chr_banks) {
      if (!ppu_alloc_chr_rom(&global_rom))
         ADD_FAILURE() << "no character ROM";
      for (int page = 0; page < chr_banks * 8; page++)
         std::memset(global_rom.chr_data + page * 0x400, page, 0x400);
   }
   cpu_build_memory_map();
}

class BoardTest : public ::testing::Test {
protected:
   void TearDown() override { rom_free(&global_rom); }

   // Starts a cartridge of prg_banks x 16 KB and chr_banks x 8 KB (0 for
   // pattern RAM) on iNES board mapper_id; returns mmc_init's result.
   int start(int mapper_id, int prg_banks, int chr_banks, uint8_t flags_6 = 0)
   {
      board_fixture_load(mapper_id, prg_banks, chr_banks, flags_6);
      std::memset(ppu_pattern_ram, 0xEE, sizeof ppu_pattern_ram);
      ppu_set_mirroring((flags_6 & 1) ? PPU_MIRRORING_VERTICAL : PPU_MIRRORING_HORIZONTAL);
      mmc_find_mapper(&global_rom);
      return mmc_init();
   }

   // The 8 KB programme bank the processor sees at address.
   static int prg(int address) { return cpu_read_mapped((uint16_t)address); }
   // The 1 KB character page a pattern slot shows (data port and renderer
   // must agree), or -1 when it shows pattern RAM.
   static int chr(int slot)
   {
      int page = ppu_pattern_page[slot];
      if (page < PPU_PATTERN_PAGE_ROM)
         return -1;
      int rom_page = page - PPU_PATTERN_PAGE_ROM;
      EXPECT_EQ(ppu_pattern_read[slot], global_rom.chr_data + rom_page * 0x400) << "slot " << slot;
      EXPECT_EQ(ppu_background_rows[slot], global_rom.chr_decoded + rom_page * 4096) << "slot " << slot;
      EXPECT_EQ(ppu_sprite_rows[slot], global_rom.chr_decoded + rom_page * 4096) << "slot " << slot;
      return ppu_pattern_read[slot][0];
   }
   // The eight slots at once.
   static std::string chr_all()
   {
      std::string text;
      for (int slot = 0; slot < 8; slot++) {
         if (slot)
            text += ' ';
         text += std::to_string(chr(slot));
      }
      return text;
   }
   // Which page (0-3 for A-D) a name-table slot reads and writes.
   static int name_table(int slot)
   {
      int page = (int)((ppu_name_table_read[slot] - ppu_name_table_ram) / PPU_PAGE_SIZE);
      EXPECT_EQ(ppu_name_table_read[slot], ppu_name_table_write[slot]);
      return page;
   }
   static std::string name_tables()
   {
      std::string text;
      for (int slot = 0; slot < 4; slot++)
         text += (char)('A' + name_table(slot));
      return text;
   }
   // A processor write through the memory map.
   static void poke(int address, int value)
   {
      int page = (address >> 11) & 31;
      if (cpu_write_pages[page])
         cpu_write_pages[page][address] = (uint8_t)value;
      else
         cpu_write_handlers[page]((uint16_t)address, (uint8_t)value);
   }

   // The board section of a machine state written to and read from a file.
   test_temp_file state_file;
   std::string state_path() const { return state_file.path; }
   void save_board(const std::string &path)
   {
      PACKFILE *file = pack_fopen(path.c_str(), F_WRITE);
      ASSERT_NE(file, nullptr);
      EXPECT_TRUE(mmc_save_state(file, 0x100));
      pack_fclose(file);
   }
   void load_board(const std::string &path)
   {
      PACKFILE *file = pack_fopen(path.c_str(), F_READ);
      ASSERT_NE(file, nullptr);
      EXPECT_TRUE(mmc_load_state(file, 0x100));
      pack_fclose(file);
   }
};
