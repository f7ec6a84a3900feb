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
#include "board_fixture.h"

// text with number appended, a space between the items.
inline std::string board2_join(const std::string &text, int number)
{
   std::string joined = text;
   if (!joined.empty())
      joined.push_back(' ');
   joined.append(std::to_string(number));
   return joined;
}

class Board2Test : public ::testing::Test {
protected:
   // A hard reset restarts the audio output, which writes its settings back:
   // they go nowhere rather than into the config file the tests share.
   Board2Test() { set_config_file("/dev/null"); }
   void TearDown() override
   {
      rom_free(&global_rom);
      std::remove(state_path().c_str());
   }

   // Starts a cartridge of prg_banks x 16 KB and chr_banks x 8 KB (0 for
   // pattern RAM) on iNES board mapper_id; returns mmc_init's result.
   int start(int mapper_id, int prg_banks, int chr_banks, uint8_t flags_6 = 0, uint32_t prg_crc = 0)
   {
      board_fixture_load(mapper_id, prg_banks, chr_banks, flags_6);
      // (after the memory map, which takes the checksums of the image)
      global_rom.prg_checksum = prg_crc;
      ppu_set_mirroring((flags_6 & 1) ? PPU_MIRRORING_VERTICAL : PPU_MIRRORING_HORIZONTAL);
      mmc_find_mapper(&global_rom);
      return mmc_init();
   }

   // The 8 KB programme bank (or RAM byte) the processor sees at address.
   static int peek(int address) { return cpu_read((uint16_t)address); }
   static void poke(int address, int value) { cpu_write((uint16_t)address, (uint8_t)value); }

   // The 1 KB character page each part of a pattern slot shows, or -1 for
   // anything else.
   static int rom_page_of(const uint8_t *rows)
   {
      if (rows < global_rom.chr_decoded ||
          rows >= global_rom.chr_decoded + global_rom.chr_bank_count * PPU_CHR_DECODED_BANK_SIZE)
         return -1;
      return (int)((rows - global_rom.chr_decoded) / PPU_DECODED_PAGE_SIZE);
   }
   static int port(int slot)
   {
      if (ppu_pattern_page[slot] < PPU_PATTERN_PAGE_ROM)
         return -1;
      EXPECT_EQ(ppu_pattern_read[slot][0], (ppu_pattern_page[slot] - PPU_PATTERN_PAGE_ROM) & 0xFF);
      return ppu_pattern_page[slot] - PPU_PATTERN_PAGE_ROM;
   }
   static int background(int slot) { return rom_page_of(ppu_background_rows[slot]); }
   static int sprites(int slot) { return rom_page_of(ppu_sprite_rows[slot]); }
   // All three parts agree: the page, else -2.
   static int chr(int slot)
   {
      int p = port(slot);
      return (p == background(slot) && p == sprites(slot)) ? p : -2;
   }
   static std::string list(int (*of)(int))
   {
      std::string text;
      for (int slot = 0; slot < 8; slot++)
         text = board2_join(text, of(slot));
      return text;
   }
   // Which internal page (A-D) a name-table slot reads and writes, or '?'.
   static char name_table(int slot)
   {
      const uint8_t *read = ppu_name_table_read[slot];
      if (read < ppu_name_table_ram || read >= ppu_name_table_ram + PPU_NAME_TABLE_RAM_SIZE)
         return '?';
      EXPECT_EQ(read, ppu_name_table_write[slot]);
      return (char)('A' + (read - ppu_name_table_ram) / PPU_PAGE_SIZE);
   }
   static std::string name_tables()
   {
      std::string text;
      for (int slot = 0; slot < 4; slot++)
         text += name_table(slot);
      return text;
   }

   std::string state_path() const
   {
      std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
      for (char &c : name)
         if (c == '/')
            c = '_';
      return ::testing::TempDir() + "board2_state_" + name + ".bin";
   }
   bool save_board()
   {
      PACKFILE *file = pack_fopen(state_path().c_str(), F_WRITE);
      if (!file)
         return false;
      bool ok = mmc_save_state(file, 0x100);
      pack_fclose(file);
      return ok;
   }
   bool load_board()
   {
      PACKFILE *file = pack_fopen(state_path().c_str(), F_READ);
      if (!file)
         return false;
      bool ok = mmc_load_state(file, 0x100);
      pack_fclose(file);
      return ok;
   }
   // The board section as bytes: an 8-byte chunk header, the 8 name bytes,
   // then the board's nested chunk (8-byte header, then its contents).
   std::string read_file() const
   {
      std::string bytes;
      FILE *in = std::fopen(state_path().c_str(), "rb");
      if (!in)
         return bytes;
      int c;
      while ((c = std::fgetc(in)) != EOF)
         bytes += (char)c;
      std::fclose(in);
      return bytes;
   }
   // Writes a board section holding name and the nested chunk contents.
   void write_section(const char *name, const std::string &contents)
   {
      PACKFILE *file = pack_fopen(state_path().c_str(), F_WRITE);
      ASSERT_NE(file, nullptr);
      PACKFILE *outer = pack_fopen_chunk(file, 0);
      ASSERT_NE(outer, nullptr);
      char padded[MMC_SHORT_NAME_SIZE] = {};
      std::memcpy(padded, name, strnlen(name, MMC_SHORT_NAME_SIZE));
      pack_fwrite(padded, MMC_SHORT_NAME_SIZE, outer);
      PACKFILE *inner = pack_fopen_chunk(outer, 0);
      ASSERT_NE(inner, nullptr);
      if (!contents.empty())
         pack_fwrite(contents.data(), (long)contents.size(), inner);
      outer = pack_fclose_chunk(inner);
      pack_fclose_chunk(outer);
      pack_fclose(file);
   }
};
