// What the board tests share: the table of every board built here, and a
// synthetic cartridge (BoardTest) whose every 8 KB programme bank is filled
// with its own number and every 1 KB character page with its own, so one
// byte read anywhere in a window or slot tells which bank is shown.
#pragma once

#include <allegro.h>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/cpu.h"
#include "core/ppu_memory.h"
#include "core/rom.h"
#include "mmc/mmc.h"
#include "sound/audio.h"
#include "sound/papu.h"
#include "test_support.h"

// Register writes that put one value v into every bank register of a board.
typedef void (*board_select)(int v);

// One row of the table of every board built here (board_table.cpp).
struct board_case {
   int number;
   board_select select;
   const char *name, *short_name;
   // A cartridge the board takes: 16 KB and 8 KB banks (0: pattern RAM).
   int prg_banks, chr_banks;
   // Whether the board keeps registers in a chunk of its own inside the
   // section.
   bool has_chunk;
   // Register writes before saving, then the chunk they must give (empty
   // where the board's own tests pin it: MMC5's holds 9 KB of RAM).
   std::vector<std::pair<int, int>> writes;
   std::string chunk;
};

// Every board, in the order of the board list.
const std::vector<board_case> &board_cases();
// The rows that test picks.
std::vector<board_case> board_cases_where(bool (*test)(const board_case &));
// A parameterised case's name: the board's short name.
std::string board_case_name(const ::testing::TestParamInfo<board_case> &info);
// A case as GoogleTest prints it in its messages.
inline void PrintTo(const board_case &c, std::ostream *out) { *out << c.short_name; }

// text with number appended, a space between the items.
inline std::string board_join(const std::string &text, int number)
{
   std::string joined = text;
   if (!joined.empty())
      joined.push_back(' ');
   joined.append(std::to_string(number));
   return joined;
}

// The synthetic cartridge.
class BoardTest : public ::testing::Test {
protected:
   // A hard reset restarts the audio output, which writes its settings back:
   // they go nowhere rather than into the config file the tests share.
   BoardTest() { set_config_file("/dev/null"); }
   void TearDown() override { rom_free(&global_rom); }

   // Starts a cartridge of prg_banks x 16 KB and chr_banks x 8 KB (0 for
   // pattern RAM) on iNES board mapper_id, with prg_crc standing for the
   // checksum of its programme ROM; returns mmc_init's result.
   int start(int mapper_id, int prg_banks, int chr_banks, uint8_t flags_6 = 0, uint32_t prg_crc = 0)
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
      // (after the memory map, which takes the checksums of the image)
      global_rom.prg_checksum = prg_crc;
      std::memset(ppu_pattern_ram, 0xEE, sizeof ppu_pattern_ram);
      ppu_set_mirroring((flags_6 & 1) ? PPU_MIRRORING_VERTICAL : PPU_MIRRORING_HORIZONTAL);
      mmc_find_mapper(&global_rom);
      return mmc_init();
   }

   // The 8 KB programme bank a mapped window shows at address (0 where a
   // handler answers instead).
   static int prg(int address) { return cpu_read_mapped((uint16_t)address); }
   // A processor read and write through the memory map.
   static int peek(int address) { return cpu_read((uint16_t)address); }
   static void poke(int address, int value) { cpu_write((uint16_t)address, (uint8_t)value); }
   // What the four 8 KB windows of $8000-$FFFF show.
   static std::string windows()
   {
      std::string text;
      for (int w = 0; w < 4; w++)
         text = board_join(text, peek(0x8000 + w * 0x2000));
      return text;
   }

   // The 1 KB character page each part of a pattern slot shows, or -1 for
   // anything else (pattern RAM among it).
   static int rom_page_of(const uint8_t *rows)
   {
      if (rows < global_rom.chr_decoded ||
          rows >= global_rom.chr_decoded + global_rom.chr_bank_count * PPU_CHR_DECODED_BANK_SIZE)
         return -1;
      return (int)((rows - global_rom.chr_decoded) / PPU_DECODED_PAGE_SIZE);
   }
   static int port(int slot)
   {
      int page = ppu_pattern_page[slot];
      if (page < PPU_PATTERN_PAGE_ROM)
         return -1;
      int rom_page = page - PPU_PATTERN_PAGE_ROM;
      EXPECT_EQ(ppu_pattern_read[slot], global_rom.chr_data + rom_page * 0x400) << "slot " << slot;
      EXPECT_EQ(ppu_pattern_read[slot][0], rom_page & 0xFF) << "slot " << slot;
      return rom_page;
   }
   static int background(int slot) { return rom_page_of(ppu_background_rows[slot]); }
   static int sprites(int slot) { return rom_page_of(ppu_sprite_rows[slot]); }
   // The page the data port and both parts of the renderer show, -1 for
   // pattern RAM, else -2.
   static int chr(int slot)
   {
      int page = port(slot);
      if (page >= 0) {
         const uint8_t *rows = global_rom.chr_decoded + page * PPU_DECODED_PAGE_SIZE;
         EXPECT_EQ(ppu_background_rows[slot], rows) << "slot " << slot;
         EXPECT_EQ(ppu_sprite_rows[slot], rows) << "slot " << slot;
      }
      return (page == background(slot) && page == sprites(slot)) ? page : -2;
   }
   // The eight slots as one view sees them.
   static std::string list(int (*of)(int))
   {
      std::string text;
      for (int slot = 0; slot < 8; slot++)
         text = board_join(text, of(slot));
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
   // Which lines of a run of count line ends raised type.
   static std::string interrupts(int (*hook)(int), int count, int type)
   {
      std::string lines;
      for (int line = 0; line < count; line++)
         if (hook(line % 262) == type)
            lines = board_join(lines, line);
      return lines;
   }

   // The board section of a machine state, written to and read from a file.
   test_temp_file state_file;
   std::string state_path() const { return state_file.path; }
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
   // The section as bytes: an 8-byte chunk header, the 8 name bytes, then
   // the board's nested chunk (8-byte header, then its contents).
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
   // The contents of the board's nested chunk in the file.
   std::string read_chunk() const
   {
      std::string bytes = read_file();
      return bytes.size() > 24 ? bytes.substr(24) : std::string();
   }
   // Writes a board section holding name and then, unless contents is
   // nullopt, a nested chunk with those bytes.
   void write_section(const char *name, const std::optional<std::string> &contents)
   {
      PACKFILE *file = pack_fopen(state_path().c_str(), F_WRITE);
      ASSERT_NE(file, nullptr);
      PACKFILE *outer = pack_fopen_chunk(file, 0);
      ASSERT_NE(outer, nullptr);
      char padded[MMC_SHORT_NAME_SIZE] = {};
      std::memcpy(padded, name, strnlen(name, MMC_SHORT_NAME_SIZE));
      pack_fwrite(padded, MMC_SHORT_NAME_SIZE, outer);
      if (contents) {
         PACKFILE *inner = pack_fopen_chunk(outer, 0);
         ASSERT_NE(inner, nullptr);
         if (!contents->empty())
            pack_fwrite(contents->data(), (long)contents->size(), inner);
         outer = pack_fclose_chunk(inner);
      }
      pack_fclose_chunk(outer);
      pack_fclose(file);
   }
};

// The same with the sound unit running, for the boards whose writes reach it.
class BoardSoundTest : public BoardTest {
protected:
   void SetUp() override
   {
      audio_load_settings();
      ASSERT_EQ(papu_init(), 0);
      papu_reset();
   }
   void TearDown() override
   {
      papu_exit();
      BoardTest::TearDown();
   }
};
