// The board table, board start-up, the paging services and the board's
// section of machine states.
#include <gtest/gtest.h>

#include <allegro.h>
#include <cstdio>
#include <cstring>
#include <string>

#include "cart_fixture.h"
#include "core/cpu.h"
#include "core/ppu_memory.h"
#include "core/rom.h"
#include "gui/gui.h"
#include "mmc/mmc.h"

namespace {

// Reads one byte the way the tests expect the processor to see it. The top five address bits pick
// a 2 KB page, so $8000 is page 16. A page pointer is indexed with the whole address, not the
// offset in the page, so the stored pointer must already be shifted back by the window's base.
// Patch deltas are added modulo 256 on this direct path only; a page with a null pointer goes to
// its handler.
uint8_t map_read(uint16_t address)
{
   int page = address >> 11;
   if (cpu_read_pages[page])
      return (uint8_t)(cpu_read_pages[page][address] + cpu_patch_delta[address]);
   return (uint8_t)cpu_read_handlers[page](address);
}

// The write counterpart of map_read: a null page pointer sends the full address to the page's
// handler, which is how mmc_set_write_handler takes effect.
void map_write(uint16_t address, uint8_t value)
{
   int page = address >> 11;
   if (cpu_write_pages[page])
      cpu_write_pages[page][address] = value;
   else
      cpu_write_handlers[page](address, value);
}

// A cartridge in global_rom with prg_banks 16 KB banks: byte 0 of every
// 8 KB half holds the half's number, the rest a pattern; and the processor's
// map as a freshly built one leaves $8000-$FFFF: on the zero scratch area.
class Mmc : public ::testing::Test {
protected:
   void SetUp() override
   {
      // A plain struct copy, so the saved record keeps its buffer pointers. Clearing global_rom
      // afterwards means that rom_free in TearDown sees only what the test allocated.
      saved_rom = global_rom;
      std::memset(&global_rom, 0, sizeof global_rom);
      std::memset(cpu_scratch_read, 0, sizeof cpu_scratch_read);
      std::memset(cpu_patch_delta, 0, sizeof cpu_patch_delta);
      cpu_patch_count = 0;
      for (unsigned page = 0; page < CPU_PAGE_COUNT; page++) {
         // Each page is mapped by itself to the start of the scratch area, so no address is left
         // on a pointer from an earlier test.
         cpu_map_read_window(page * CPU_PAGE_SIZE, CPU_PAGE_SIZE, cpu_scratch_read, cpu_read_mapped);
         cpu_map_write_window(page * CPU_PAGE_SIZE, CPU_PAGE_SIZE, cpu_scratch_write, cpu_write_mapped);
      }
      gui_active = 0;
      ppu_build_decode_tables();
   }
   void TearDown() override
   {
      // Free before restoring: the other order would release the saved record's buffers and lose
      // the test's own.
      rom_free(&global_rom);
      global_rom = saved_rom;
      cpu_patch_count = 0;
      std::memset(cpu_patch_delta, 0, sizeof cpu_patch_delta);
      gui_active = 0;
   }

   // Fills global_rom and looks up its board. The bank counts are set before the allocators run,
   // since these receive nothing but the record. The mapper number is the high nibble of flags_6,
   // so 0x68 gives 6. An ASSERT that fails in here leaves only this helper, not the calling test.
   void make_cartridge(int prg_banks, int chr_banks, uint8_t flags_6 = 0)
   {
      global_rom.prg_bank_count = prg_banks;
      global_rom.chr_bank_count = chr_banks;
      global_rom.header_flags_6 = flags_6;
      global_rom.mapper_id = flags_6 >> 4;
      ASSERT_NE(nullptr, prg_rom_alloc(&global_rom));
      for (int i = 0; i < prg_banks * 16384; i++)
         global_rom.prg_data[i] = (i % 8192) == 0 ? (uint8_t)(i / 8192) : (uint8_t)(i * 5 + 3);
      if (chr_banks > 0) {
         ASSERT_NE(nullptr, ppu_alloc_chr_rom(&global_rom));
         ppu_decode_chr_rom_all();
      }
      // Replaces the mapper pointer, so a test that wants the fake board must assign it after
      // make_cartridge.
      mmc_find_mapper(&global_rom);
   }

   // The 8 KB half shown at a window, by its marker byte.
   static int half_at(uint16_t address) { return map_read(address); }

   // Runs mmc_init with standard output captured: the text is returned and the init result goes
   // through the pointer, so a test can check both.
   std::string run_init(int *result)
   {
      ::testing::internal::CaptureStdout();
      *result = mmc_init();
      return ::testing::internal::GetCapturedStdout();
   }

   rom saved_rom;
};

int fake_line_hook(int) { return 0; }
void fake_latch_hook(int) {}

int fake_init_result = 0;
int fake_resets = 0;
int fake_saved_version = 0;
int fake_loaded_version = 0;
int fake_loaded_byte = -1;
int fake_init(void) { return fake_init_result; }
void fake_reset(void) { fake_resets++; }
// Writes a nested, unpacked chunk holding one byte. Closing the chunk fills in its sizes and
// returns to the parent file, so it must be closed before mmc_save_state finishes its own section.
void fake_save(PACKFILE *file, int version)
{
   fake_saved_version = version;
   PACKFILE *chunk = pack_fopen_chunk(file, 0);
   pack_putc(0x5C, chunk);
   pack_fclose_chunk(chunk);
}
// Mirrors fake_save and keeps the byte it read, so a test can tell that the loader handed over the
// file positioned at the nested chunk.
void fake_load(PACKFILE *file, int version)
{
   fake_loaded_version = version;
   PACKFILE *chunk = pack_fopen_chunk(file, 0);
   fake_loaded_byte = pack_getc(chunk);
   pack_fclose_chunk(chunk);
}
// All eight name bytes used, no terminator among them.
const mapper fake_board = {99, "Fake board", fake_init, fake_reset, "FAKEBRD8", fake_save, fake_load};

} // namespace

TEST(MmcTable, FindsBoardsByNumber)
{
   ASSERT_GE(mmc_mapper_count, 1);
   EXPECT_EQ(&mmc_none_mapper, mmc_mapper_list[0]);
   EXPECT_EQ(0, mmc_none_mapper.number);
   EXPECT_STREQ("No mapper", mmc_none_mapper.name);
   EXPECT_STREQ("NONE", mmc_none_mapper.short_name);
   for (int i = 0; i < mmc_mapper_count; i++) {
      const mapper *board = mmc_mapper_list[i];
      SCOPED_TRACE(board->name);
      // Every board in the table needs all four functions, and a short name that fits the
      // eight-byte name field of the state section.
      EXPECT_TRUE(board->init && board->reset && board->save_state && board->load_state);
      EXPECT_LE(std::strlen(board->short_name), 8u);
   }

   rom record = {};
   // Starts from a valid board, so the first failed lookup has to store null rather than leave the
   // old pointer in place.
   record.mapper = &mmc_none_mapper;
   for (int number : {6, 22, 255}) {
      record.mapper_id = number;
      mmc_find_mapper(&record);
      EXPECT_EQ(nullptr, record.mapper) << "mapper " << number;
   }
   record.mapper_id = 0;
   mmc_find_mapper(&record);
   EXPECT_EQ(&mmc_none_mapper, record.mapper);
}

TEST_F(Mmc, InitWithoutBoardFailsQuietlyAfterPreparing)
{
   // 0x60 gives mapper number 6 and 0x08 is the four-screen bit, which is why four name tables are
   // expected below even though no board is found.
   make_cartridge(1, 1, 0x60 | 0x08);
   global_rom.mapper_id = 22;
   mmc_find_mapper(&global_rom);
   ASSERT_EQ(nullptr, global_rom.mapper);
   // Left over as if from a previous cartridge: mmc_init must clear all three hooks even when it
   // returns a failure.
   mmc_hblank_hook = fake_line_hook;
   mmc_line_end_hook = fake_line_hook;
   mmc_chr_latch_hook = fake_latch_hook;

   int result;
   std::string out = run_init(&result);
   EXPECT_EQ(1, result);
   EXPECT_EQ("", out);
   EXPECT_EQ(nullptr, mmc_hblank_hook);
   EXPECT_EQ(nullptr, mmc_line_end_hook);
   EXPECT_EQ(nullptr, mmc_chr_latch_hook);
   EXPECT_EQ(4, mmc_get_name_table_count());
   EXPECT_EQ(0, mmc_uses_chr_ram());
   // Character ROM pages are numbered from 8, after the eight pattern RAM pages, so slot 5 shows
   // page 13.
   EXPECT_EQ(8 + 5, ppu_pattern_page[5]);
}

TEST_F(Mmc, NoMapperWith16KbMirrorsItAndIgnoresWrites)
{
   make_cartridge(1, 1);
   int result;
   std::string out = run_init(&result);
   EXPECT_EQ(0, result);
   EXPECT_EQ("Using memory mapper #0 (No mapper) (1 PRG, 1 CHR).\n\n", out);

   // The offsets are the edges of both 8 KB halves. Offset $3FFF, for example, is read at $BFFF
   // and at $FFFF and must be the same ROM byte.
   for (uint16_t offset : {0x0000, 0x0001, 0x1FFF, 0x2000, 0x3FFF}) {
      EXPECT_EQ(global_rom.prg_data[offset], map_read(0x8000 + offset)) << std::hex << offset;
      EXPECT_EQ(global_rom.prg_data[offset], map_read(0xC000 + offset)) << std::hex << offset;
   }
   // Writes reach the scratch area, one 8 KB area for all four windows, and
   // nothing that reads back.
   for (uint16_t address : {0x8000, 0xA000, 0xC000, 0xE000, 0xFFFF}) {
      uint8_t before = map_read(address);
      // The complement differs from the current byte in every bit, so a write that reached the ROM
      // could not go unnoticed.
      map_write(address, (uint8_t)~before);
      EXPECT_EQ(before, map_read(address)) << std::hex << address;
      EXPECT_EQ((uint8_t)~before, cpu_scratch_write[address & 0x1FFF]) << std::hex << address;
      EXPECT_EQ(cpu_write_mapped, cpu_write_handlers[address >> 11]);
   }
   // Pattern slots show the character ROM's eight pages.
   for (int slot = 0; slot < 8; slot++) {
      EXPECT_EQ(8 + slot, ppu_pattern_page[slot]);
      EXPECT_EQ(global_rom.chr_data + slot * 1024, ppu_pattern_read[slot]);
   }
   EXPECT_EQ(2, mmc_get_name_table_count());
   EXPECT_EQ(0, mmc_uses_chr_ram());
}

TEST_F(Mmc, NoMapperWith32KbAndPatternRam)
{
   make_cartridge(2, 0, 0x04);
   int result;
   std::string out = run_init(&result);
   EXPECT_EQ(0, result);
   EXPECT_EQ("Using memory mapper #0 (No mapper) (2 PRG, 0 CHR).\n\n", out);
   EXPECT_EQ(0, half_at(0x8000));
   EXPECT_EQ(1, half_at(0xA000));
   EXPECT_EQ(2, half_at(0xC000));
   EXPECT_EQ(3, half_at(0xE000));
   EXPECT_EQ(global_rom.prg_data[0x7FFF], map_read(0xFFFF));
   EXPECT_EQ(1, mmc_uses_chr_ram());
   EXPECT_EQ(2, mmc_get_name_table_count()) << "the trainer bit is no four-screen flag";
   for (int slot = 0; slot < 8; slot++)
      EXPECT_EQ(slot, ppu_pattern_page[slot]);
}

TEST_F(Mmc, NoLineFromTheMenuInterface)
{
   make_cartridge(1, 1);
   // Only the printed line depends on gui_active; the board must still start and return 0.
   gui_active = 1;
   int result;
   EXPECT_EQ("", run_init(&result));
   EXPECT_EQ(0, result);
}

TEST_F(Mmc, BoardRefusalComesAfterTheLine)
{
   make_cartridge(1, 0);
   global_rom.mapper = &fake_board;
   global_rom.mapper_id = 99;
   // An arbitrary nonzero value, to check that mmc_init passes the board's own result through
   // unchanged.
   fake_init_result = 7;
   int result;
   std::string out = run_init(&result);
   EXPECT_EQ(7, result);
   EXPECT_EQ("Using memory mapper #99 (Fake board) (1 PRG, 0 CHR).\n\n", out);

   fake_resets = 0;
   mmc_reset();
   EXPECT_EQ(1, fake_resets);
   fake_init_result = 0;
}

TEST_F(Mmc, PagingThroughTheBankMap)
{
   // 3 banks of 16 KB: map 0 1 2 2, mask 3; 8 KB halves 0-5.
   make_cartridge(3, 1);
   mmc_init();
   // Page 16 starts at $8000. The pointer is kept to prove at the end that mapping PRG banks
   // changes reads only.
   uint8_t *write_page_16 = cpu_write_pages[16];

   mmc_map_prg_8k(0xA000, 7); // 16 KB bank 3 -> 2, second half: 5
   EXPECT_EQ(5, half_at(0xA000));
   // The last byte of the window, to show that all four 2 KB pages moved and not just the one with
   // the marker.
   EXPECT_EQ(global_rom.prg_data[5 * 8192 + 0x1FFF], map_read(0xBFFF));
   EXPECT_EQ(0, half_at(0x8000)) << "the neighbouring window moved";

   mmc_map_prg_8k(0x9234, 2); // any address inside picks its 8 KB window
   EXPECT_EQ(2, half_at(0x8000));
   EXPECT_EQ(5, half_at(0xA000));
   mmc_map_prg_8k(0xE000, -1); // wraps through the mask: 16 KB bank 3 -> 2
   EXPECT_EQ(5, half_at(0xE000));

   mmc_map_prg_32k(0x8000, 1); // 16 KB banks 2 and 3 -> 2 and 2
   EXPECT_EQ(4, half_at(0x8000));
   EXPECT_EQ(5, half_at(0xA000));
   EXPECT_EQ(4, half_at(0xC000));
   EXPECT_EQ(5, half_at(0xE000));

   // Takes a data pointer instead of a bank number, so the bank map plays no part. The address is
   // rounded down to its 16 KB window, and 16384 bytes into the ROM is where half 2 begins.
   mmc_map_prg_16k(0xD123, global_rom.prg_data + 16384); // window $C000
   EXPECT_EQ(4, half_at(0x8000));
   EXPECT_EQ(2, half_at(0xC000));
   EXPECT_EQ(3, half_at(0xE000));
   EXPECT_EQ(global_rom.prg_data[16384 + 0x3FFF], map_read(0xFFFF));

   // Reading pages go through the default reader; writes are untouched.
   for (int page = 16; page < 32; page++)
      EXPECT_EQ(cpu_read_mapped, cpu_read_handlers[page]);
   EXPECT_EQ(write_page_16, cpu_write_pages[16]);
   // Calls the default reader directly: it must find the same byte as the page pointer, here
   // offset $123 of the bank mapped at $C000.
   EXPECT_EQ(global_rom.prg_data[16384 + 0x123], (uint8_t)cpu_read_mapped(0xC123));
}

TEST_F(Mmc, WriteHandlerCoversOneHalf)
{
   make_cartridge(1, 1);
   mmc_init();
   // Static, so that the lambda can use them without a capture; only a lambda without captures
   // converts to a plain function pointer.
   static int written_address = -1;
   static int written_value = -1;
   cpu_write_handler handler = [](uint16_t address, uint8_t value) {
      written_address = address;
      written_value = value;
   };
   // An address in the upper half selects all of $8000-$FFFF, pages 16 to 31, not just the window
   // from $C000.
   mmc_set_write_handler(0xC000, handler);
   for (int page = 16; page < 32; page++) {
      EXPECT_EQ(nullptr, cpu_write_pages[page]);
      EXPECT_EQ(handler, cpu_write_handlers[page]);
   }
   for (int page = 0; page < 16; page++)
      EXPECT_NE(handler, cpu_write_handlers[page]);
   // $9ABC lies in page 19, whose pointer is now null. The handler must receive the full address,
   // not an offset.
   map_write(0x9ABC, 0x12);
   EXPECT_EQ(0x9ABC, written_address);
   EXPECT_EQ(0x12, written_value);

   // Any address below $8000 selects the lower half, pages 0 to 15.
   mmc_set_write_handler(0x1234, handler);
   for (int page = 0; page < 16; page++)
      EXPECT_EQ(handler, cpu_write_handlers[page]);
}

TEST_F(Mmc, BankSwitchRearmsOnlyTheMappedPages)
{
   make_cartridge(4, 1);
   // Half 4 starts with $A9; the others carry their numbers.
   global_rom.prg_data[4 * 8192] = 0xA9;
   mmc_init();

   // Set up after mmc_init and with active still zero, so only the bank switches below can arm
   // these patches.
   cpu_patch_count = 2;
   cpu_patches[0] = {};
   cpu_patches[0].enabled = 1;
   cpu_patches[0].address = 0x8000;
   cpu_patches[0].match_value = 0xA9;
   cpu_patches[0].value = 0x42;
   cpu_patches[1] = {};
   cpu_patches[1].enabled = 1;
   cpu_patches[1].address = 0xC000;
   cpu_patches[1].match_value = 0x02;
   cpu_patches[1].value = 0x77;

   mmc_map_prg_32k(0x8000, 1); // $8000 shows half 4 ($A9), $C000 half 6
   ASSERT_TRUE(cpu_patches[0].active) << "the bank switch did not arm the patch it mapped in";
   EXPECT_EQ(0x42, map_read(0x8000));
   // $42 - $A9 is -103, stored as the byte $99. Reading adds it back: $A9 + $99 = $142, which is
   // cut to $42.
   EXPECT_EQ((int8_t)(0x42 - 0xA9), cpu_patch_delta[0x8000]);
   // Half 6 starts with 6, not the 2 this patch wants, so it stays off although its address was
   // just mapped.
   EXPECT_FALSE(cpu_patches[1].active);

   mmc_map_prg_16k(0xC000, global_rom.prg_data + 16384); // half 2 at $C000
   EXPECT_TRUE(cpu_patches[1].active);
   EXPECT_EQ(0x77, map_read(0xC000));

   mmc_map_prg_8k(0x8000, 0); // half 0 at $8000: no longer matches
   EXPECT_FALSE(cpu_patches[0].active);
   // The delta must go back to zero when the patch is dropped; otherwise the new bank's 0 would
   // read as $99.
   EXPECT_EQ(0, cpu_patch_delta[0x8000]);
   EXPECT_EQ(0, map_read(0x8000));
   EXPECT_TRUE(cpu_patches[1].active) << "a patch outside the mapped window was re-armed";
   EXPECT_EQ(0x77, map_read(0xC000));
}

TEST_F(Mmc, StateSectionOfTheNoMapperBoard)
{
   make_cartridge(1, 1);
   ASSERT_EQ(&mmc_none_mapper, global_rom.mapper);
   cart_folder folder;
   std::string path = folder.file("none.sav");

   PACKFILE *out = pack_fopen(path.c_str(), F_WRITE);
   ASSERT_NE(nullptr, out);
   EXPECT_TRUE(mmc_save_state(out, 0x100));
   // A marker right behind the section: if the loader consumed too little or too much, the three
   // bytes read back later would not be END.
   pack_fputs("END", out);
   pack_fclose(out);

   FILE *raw = std::fopen(path.c_str(), "rb");
   uint8_t bytes[64];
   size_t size = std::fread(bytes, 1, sizeof bytes, raw);
   std::fclose(raw);
   // Two four-byte sizes, the name padded to eight bytes, no nested chunk.
   ASSERT_EQ(8u + 8u + 3u, size);
   EXPECT_EQ(0, std::memcmp(bytes + 8, "NONE\0\0\0\0", 8));

   PACKFILE *in = pack_fopen(path.c_str(), F_READ);
   ASSERT_NE(nullptr, in);
   EXPECT_TRUE(mmc_load_state(in, 0x100));
   // Zeroed and one byte longer than the read, so the text is terminated for the string
   // comparison.
   char tail[4] = {};
   EXPECT_EQ(3, pack_fread(tail, 3, in)) << "the section was not read to its end";
   EXPECT_STREQ("END", tail);
   pack_fclose(in);
}

TEST_F(Mmc, StateSectionFramesTheBoardsChunk)
{
   make_cartridge(1, 0);
   global_rom.mapper = &fake_board;
   cart_folder folder;
   std::string path = folder.file("fake.sav");

   PACKFILE *out = pack_fopen(path.c_str(), F_WRITE);
   ASSERT_NE(nullptr, out);
   EXPECT_TRUE(mmc_save_state(out, 0x100));
   pack_fclose(out);
   EXPECT_EQ(0x100, fake_saved_version);

   FILE *raw = std::fopen(path.c_str(), "rb");
   uint8_t bytes[64];
   size_t size = std::fread(bytes, 1, sizeof bytes, raw);
   std::fclose(raw);
   // 25 bytes: the section's two sizes, the eight-byte name, the nested chunk's two sizes and its
   // single data byte.
   ASSERT_EQ(8u + 8u + 8u + 1u, size);
   EXPECT_EQ(0, std::memcmp(bytes + 8, "FAKEBRD8", 8));

   PACKFILE *in = pack_fopen(path.c_str(), F_READ);
   ASSERT_NE(nullptr, in);
   // A different version from the one saved, to show that the board is given the caller's number.
   EXPECT_TRUE(mmc_load_state(in, 0x0F0));
   pack_fclose(in);
   EXPECT_EQ(0x0F0, fake_loaded_version);
   EXPECT_EQ(0x5C, fake_loaded_byte);

   // A section cut short is reported.
   std::string cut = folder.write_plain("cut.sav", cart_bytes(bytes, bytes + 12));
   in = pack_fopen(cut.c_str(), F_READ);
   ASSERT_NE(nullptr, in);
   // Twelve bytes hold the two sizes and only four of the eight name bytes, so the data ends
   // inside the name.
   EXPECT_FALSE(mmc_load_state(in, 0x100));
   pack_fclose(in);
}
