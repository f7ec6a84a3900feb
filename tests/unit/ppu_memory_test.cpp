// Pattern and name-table memory: decoding, re-decoding ranges, bank services
// and mirroring.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "core/ppu_memory.h"
#include "core/rom.h"

namespace {

// A pattern-RAM page clean and zero, the slots on pattern RAM.
class PpuMemory : public ::testing::Test {
protected:
   void SetUp() override
   {
      // The tables come first because the decoding two lines down reads them.
      ppu_build_decode_tables();
      // This bypasses ppu_store_chr_ram, so no range is marked; the full decode that follows
      // brings the cached rows and opacity in line with the zeroed bytes.
      std::memset(ppu_pattern_ram, 0, sizeof ppu_pattern_ram);
      ppu_decode_chr_ram_all();
      ppu_set_chr_ram();
      // The record is set aside by value and zeroed, so a test that makes no ROM leaves rom_free
      // nothing to release.
      saved_rom = global_rom;
      std::memset(&global_rom, 0, sizeof global_rom);
   }
   void TearDown() override
   {
      // Free before restoring: the other way round the saved record's buffers would be freed and
      // the test's own lost.
      rom_free(&global_rom);
      global_rom = saved_rom;
   }

   // A cartridge record with count 8 KB character banks; byte 0 of every
   // 1 KB ROM page holds its page number.
   void make_chr_rom(int count)
   {
      // The count goes in before the allocation, which is handed nothing but the record.
      global_rom.chr_bank_count = count;
      ASSERT_NE(nullptr, ppu_alloc_chr_rom(&global_rom));
      // The pattern repeats every 256 bytes (1024 * 31 is a multiple of 256), so all 1 KB pages
      // would look alike. The page number put into byte 0 below tells them apart.
      for (int i = 0; i < count * 8192; i++)
         global_rom.chr_data[i] = (uint8_t)(i * 31 + 7);
      for (int page = 0; page < count * 8; page++)
         global_rom.chr_data[page * 1024] = (uint8_t)page;
      // Decoding comes after both loops, so the cache matches the final bytes, page numbers
      // included.
      ppu_decode_chr_rom_all();
   }

   // What global_rom held before the test; TearDown puts it back.
   rom saved_rom;
};

// A decoded tile takes 64 bytes, 8 a row. Tiles are counted through the whole pattern RAM, 64 to a
// 1 KB page: tile 6 of page 2 is tile 134, at offset 8576.
const uint8_t *decoded_row(int tile, int row)
{
   return ppu_pattern_ram_decoded + tile * 64 + row * 8;
}

} // namespace

TEST_F(PpuMemory, DecodeTables)
{
   // The mask of group g is 4g + 3: the low two bits let the colour through and the upper bits
   // supply the group.
   EXPECT_EQ(0x03, ppu_attribute_masks[0]);
   EXPECT_EQ(0x07, ppu_attribute_masks[1]);
   EXPECT_EQ(0x0B, ppu_attribute_masks[2]);
   EXPECT_EQ(0x0F, ppu_attribute_masks[3]);
   // The index is one nibble of a plane byte, with bit 3 as the leftmost pixel: 9 is binary 1001,
   // so the outer two pixels are set. Plane 0 gives $FD and plane 1 $FE, whose OR is $FF. The six
   // high bits are set in any opaque pixel so that the group survives the masking, while a clear
   // pixel stays 0 under every mask.
   const uint8_t plane_0_of_9[4] = {0xFD, 0, 0, 0xFD};
   const uint8_t plane_1_of_6[4] = {0, 0xFE, 0xFE, 0};
   EXPECT_EQ(0, std::memcmp(ppu_plane_0_table[9], plane_0_of_9, 4));
   EXPECT_EQ(0, std::memcmp(ppu_plane_1_table[6], plane_1_of_6, 4));
   // A decoded pixel masked with a group's value gives 4g + colour.
   EXPECT_EQ(4 * 2 + 3, 0xFF & ppu_attribute_masks[2]);
   EXPECT_EQ(4 * 1 + 1, 0xFD & ppu_attribute_masks[1]);
}

TEST_F(PpuMemory, DecodesRowsAndOpacity)
{
   uint8_t tile[16] = {};
   // Row 0: pixels 0-3 are colours 3, 2, 1, 0; row 5: colour 1 at the far
   // right; row 7: all colour 2.
   tile[0] = 0xA0;
   // Plane 1 lies 8 bytes after plane 0. Row 0 has the bits 1010 in plane 0 and 1100 in plane 1,
   // so pixel 0 takes both (3), pixel 1 plane 1 alone (2), pixel 2 plane 0 alone (1) and pixel 3
   // neither.
   tile[8] = 0xC0;
   tile[5] = 0x01;
   tile[15] = 0xFF;
   uint8_t rows[64];
   uint8_t opacity[8];
   // A filler that is no valid pixel shows that transparent pixels are written as 0 rather than
   // skipped.
   std::memset(rows, 0x55, sizeof rows);
   ppu_decode_tiles(tile, rows, opacity, 1);

   const uint8_t row_0[8] = {0xFF, 0xFE, 0xFD, 0, 0, 0, 0, 0};
   const uint8_t row_5[8] = {0, 0, 0, 0, 0, 0, 0, 0xFD};
   const uint8_t row_7[8] = {0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE};
   const uint8_t clear[8] = {};
   EXPECT_EQ(0, std::memcmp(rows, row_0, 8));
   EXPECT_EQ(0, std::memcmp(rows + 8, clear, 8));
   EXPECT_EQ(0, std::memcmp(rows + 40, row_5, 8));
   EXPECT_EQ(0, std::memcmp(rows + 56, row_7, 8));
   // Opacity is the OR of both planes, with bit 7 as the leftmost pixel: $A0 | $C0 = $E0 for row
   // 0.
   const uint8_t expected_opacity[8] = {0xE0, 0, 0, 0, 0, 0x01, 0, 0xFF};
   EXPECT_EQ(0, std::memcmp(opacity, expected_opacity, 8));
}

TEST_F(PpuMemory, StoreKeepsOneRangePerPage)
{
   // Tiles 5, 6 and 7 of page 2 (slot 2): one pending range 5-7.
   for (int tile = 5; tile <= 7; tile++)
      ppu_store_chr_ram(2 * 1024 + tile * 16, 0x80);
   // A tile takes 16 bytes, so $0850 is tile 5 of slot 2. The first store opens the range 5-5 and
   // the next two push its end to 7.
   EXPECT_EQ(1, ppu_chr_ram_dirty);
   EXPECT_EQ(5, ppu_chr_ram_dirty_first[2]);
   EXPECT_EQ(7, ppu_chr_ram_dirty_last[2]);
   // The raw byte is up to date at once, so reads through the port need no flush; the decoded copy
   // lags behind until the range is closed.
   EXPECT_EQ(0x80, ppu_pattern_ram[2 * 1024 + 6 * 16]);
   EXPECT_EQ(0, decoded_row(2 * 64 + 6, 0)[0]) << "decoded before the range was closed";

   // Writing tile 3 decodes 5-7 at once and starts range 3-3.
   ppu_store_chr_ram(2 * 1024 + 3 * 16 + 8, 0x01);
   for (int tile = 5; tile <= 7; tile++)
      EXPECT_EQ(0xFD, decoded_row(2 * 64 + tile, 0)[0]) << "tile " << tile;
   // Tile 3 does not extend the old range, which would have become 3-7 and taken in tile 4, which
   // was never written.
   EXPECT_EQ(3, ppu_chr_ram_dirty_first[2]);
   EXPECT_EQ(3, ppu_chr_ram_dirty_last[2]);
   // The store hit byte 8 of the tile, which is plane 1 of row 0; bit 0 is pixel 7. It is still
   // pending, so the cache shows 0 here and $FE after the flush.
   EXPECT_EQ(0, decoded_row(2 * 64 + 3, 0)[7]);

   // Other pages are untouched, and the flush decodes the rest.
   EXPECT_EQ(PPU_CHR_RAM_CLEAN, ppu_chr_ram_dirty_last[1]);
   ppu_flush_chr_ram();
   EXPECT_EQ(0xFE, decoded_row(2 * 64 + 3, 0)[7]);
   EXPECT_EQ(0x01, ppu_pattern_ram_opacity[(2 * 64 + 3) * 8]);
   EXPECT_EQ(0, ppu_chr_ram_dirty);
   // Both ends must go back to the clean mark, or a later store would be taken as growth of a
   // range that is already decoded.
   for (int page = 0; page < 8; page++) {
      EXPECT_EQ(PPU_CHR_RAM_CLEAN, ppu_chr_ram_dirty_first[page]);
      EXPECT_EQ(PPU_CHR_RAM_CLEAN, ppu_chr_ram_dirty_last[page]);
   }
}

TEST_F(PpuMemory, StoreOfTheSameByteChangesNothing)
{
   // Stored and flushed once, so the second store meets an equal byte and a clean page. It must
   // not mark the tile for decoding again.
   ppu_store_chr_ram(0x0123, 0x42);
   ppu_flush_chr_ram();
   ppu_store_chr_ram(0x0123, 0x42);
   EXPECT_EQ(0, ppu_chr_ram_dirty);
   EXPECT_EQ(PPU_CHR_RAM_CLEAN, ppu_chr_ram_dirty_last[0]);

   // Within the range's last tile nothing grows either.
   ppu_store_chr_ram(0x0400 + 9 * 16, 1);
   // Byte 5 differs from what is there, so it is stored, but it belongs to tile 9 like the first
   // one and the range stays 9-9.
   ppu_store_chr_ram(0x0400 + 9 * 16 + 5, 1);
   EXPECT_EQ(9, ppu_chr_ram_dirty_first[1]);
   EXPECT_EQ(9, ppu_chr_ram_dirty_last[1]);
}

TEST_F(PpuMemory, StoreFollowsTheSlotsPage)
{
   // Slot 0 shows RAM page 5: stores land there and its range is page 5's.
   ppu_set_chr_ram_page(0x0000, 5);
   ppu_store_chr_ram(0x0010, 0xFF);
   EXPECT_EQ(0xFF, ppu_pattern_ram[5 * 1024 + 0x10]);
   EXPECT_EQ(0, ppu_pattern_ram[0x10]);
   // Address $0010 is tile 1 of the slot. The range is kept under RAM page 5, because a page can
   // be shown in a slot other than its own.
   EXPECT_EQ(1, ppu_chr_ram_dirty_last[5]);
   // A decoded page is 64 tiles of 64 bytes, hence 4096, and its opacity 64 tiles of 8 bytes,
   // hence 512.
   EXPECT_EQ(ppu_pattern_ram_decoded + 5 * 4096, ppu_background_rows[0]);
   EXPECT_EQ(ppu_pattern_ram_opacity + 5 * 512, ppu_sprite_opacity[0]);
   EXPECT_EQ(5, ppu_pattern_page[0]);
}

TEST_F(PpuMemory, StoreToRomIsIgnored)
{
   make_chr_rom(1);
   ppu_set_chr_rom_page(0x0000, 0);
   uint8_t rom_before = global_rom.chr_data[0x20];
   uint8_t cache_before[64];
   std::memcpy(cache_before, global_rom.chr_decoded + 2 * 64, 64);
   // The complement is sure to differ from the byte in place, so the shortcut for equal bytes
   // cannot be what makes this pass. Address $0020 is tile 2, whose cached rows start at 2 * 64.
   ppu_store_chr_ram(0x0020, (uint8_t)~rom_before);
   EXPECT_EQ(rom_before, global_rom.chr_data[0x20]);
   EXPECT_EQ(0, std::memcmp(cache_before, global_rom.chr_decoded + 2 * 64, 64));
   EXPECT_EQ(0, ppu_chr_ram_dirty);
}

TEST_F(PpuMemory, RomPagesThroughTheBankMap)
{
   // Three 8 KB banks: map 0 1 2 2, so 1 KB bank 25 (8 KB bank 3) shows
   // 8 KB bank 2, page 17.
   make_chr_rom(3);
   // 25 is 8 * 3 + 1: bank 3 is mapped to bank 2, and page 1 within it is 2 * 8 + 1 = 17.
   ppu_set_chr_rom_page(0x0400, 25);
   EXPECT_EQ(global_rom.chr_data + 17 * 1024, ppu_pattern_read[1]);
   // A ROM slot still has a valid write pointer, but it leads to a page that nobody reads back as
   // pattern data.
   EXPECT_EQ(ppu_discard_page, ppu_pattern_write[1]);
   // Page numbers 0 to 7 stand for pattern RAM, so ROM pages count from 8.
   EXPECT_EQ(8 + 17, ppu_pattern_page[1]);
   EXPECT_EQ(global_rom.chr_decoded + 17 * 4096, ppu_background_rows[1]);
   EXPECT_EQ(global_rom.chr_decoded + 17 * 4096, ppu_sprite_rows[1]);
   EXPECT_EQ(global_rom.chr_opacity + 17 * 512, ppu_background_opacity[1]);
   EXPECT_EQ(global_rom.chr_opacity + 17 * 512, ppu_sprite_opacity[1]);
   EXPECT_EQ(17, ppu_pattern_read[1][0]);

   // The cache holds that page decoded.
   uint8_t rows[64 * 64];
   uint8_t opacity[64 * 8];
   // Decoding the page afresh gives a reference that does not depend on the cache or its pointers.
   ppu_decode_tiles(global_rom.chr_data + 17 * 1024, rows, opacity, 64);
   EXPECT_EQ(0, std::memcmp(rows, ppu_background_rows[1], sizeof rows));
   EXPECT_EQ(0, std::memcmp(opacity, ppu_background_opacity[1], sizeof opacity));
}

TEST_F(PpuMemory, AddressesBeyondPatternMemoryPickExistingSlots)
{
   make_chr_rom(1);
   // Bits 13-15 are not slot bits: $2400 is slot 1, $FC00 slot 7.
   ppu_set_chr_rom_page(0x2400, 3);
   ppu_set_chr_rom_page(0xFC00, 6);
   // Bits 10-12 of $7800 are 110, so this is slot 6. In the next line $E000 has them all clear and
   // picks slot 0.
   ppu_set_chr_rom_page_parts(0x7800, 5, PPU_CHR_PART_PORT);
   ppu_set_chr_ram_page(0xE000, 4);
   EXPECT_EQ(8 + 3, ppu_pattern_page[1]);
   EXPECT_EQ(8 + 6, ppu_pattern_page[7]);
   EXPECT_EQ(8 + 5, ppu_pattern_page[6]);
   EXPECT_EQ(4, ppu_pattern_page[0]);
}

TEST_F(PpuMemory, RomPartsApartForBackgroundAndSprites)
{
   make_chr_rom(1);
   // This sets the port, background and sprite views to page 0 together; the two calls after it
   // then move one view each.
   ppu_set_chr_rom_page(0x0800, 0);
   ppu_set_chr_rom_page_parts(0x0800, 4, PPU_CHR_PART_BACKGROUND);
   ppu_set_chr_rom_page_parts(0x0800, 6, PPU_CHR_PART_SPRITES);
   // The port still reads page 0, and the page number goes with the port rather than with what is
   // drawn.
   EXPECT_EQ(global_rom.chr_data, ppu_pattern_read[2]);
   EXPECT_EQ(8, ppu_pattern_page[2]);
   EXPECT_EQ(global_rom.chr_decoded + 4 * 4096, ppu_background_rows[2]);
   EXPECT_EQ(global_rom.chr_opacity + 4 * 512, ppu_background_opacity[2]);
   EXPECT_EQ(global_rom.chr_decoded + 6 * 4096, ppu_sprite_rows[2]);
   EXPECT_EQ(global_rom.chr_opacity + 6 * 512, ppu_sprite_opacity[2]);

   ppu_set_chr_rom_page_parts(0x0800, 2, PPU_CHR_PART_PORT);
   EXPECT_EQ(global_rom.chr_data + 2 * 1024, ppu_pattern_read[2]);
   EXPECT_EQ(8 + 2, ppu_pattern_page[2]);
   // Moving the port in turn leaves the background where it was.
   EXPECT_EQ(global_rom.chr_decoded + 4 * 4096, ppu_background_rows[2]);
}

TEST_F(PpuMemory, ChrRamShowsPagesInOrder)
{
   make_chr_rom(1);
   // SetUp has already put the slots on RAM, so they are moved to ROM first; otherwise the test
   // would pass even if ppu_set_chr_ram did nothing.
   for (int slot = 0; slot < 8; slot++)
      ppu_set_chr_rom_page(slot * 0x400, slot);
   ppu_set_chr_ram();
   for (int slot = 0; slot < 8; slot++) {
      SCOPED_TRACE(slot);
      EXPECT_EQ(slot, ppu_pattern_page[slot]);
      EXPECT_EQ(ppu_pattern_ram + slot * 1024, ppu_pattern_read[slot]);
      EXPECT_EQ(ppu_pattern_ram + slot * 1024, ppu_pattern_write[slot]);
      EXPECT_EQ(ppu_pattern_ram_decoded + slot * 4096, ppu_background_rows[slot]);
      EXPECT_EQ(ppu_pattern_ram_decoded + slot * 4096, ppu_sprite_rows[slot]);
      EXPECT_EQ(ppu_pattern_ram_opacity + slot * 512, ppu_background_opacity[slot]);
   }
}

// ---------------------------------------------------------------- name tables

namespace {

// Start of a 1 KB page in the PPU's own name-table memory, pages 0 to 3.
uint8_t *page_of(int page)
{
   return ppu_name_table_ram + page * 1024;
}

// Takes the page expected in each of the four slots, $2000, $2400, $2800 and $2C00 in that order.
// Reads and writes must lead to the same page.
void expect_slots(int a, int b, int c, int d)
{
   const int pages[4] = {a, b, c, d};
   for (int slot = 0; slot < 4; slot++) {
      EXPECT_EQ(page_of(pages[slot]), ppu_name_table_read[slot]) << "slot " << slot;
      EXPECT_EQ(page_of(pages[slot]), ppu_name_table_write[slot]) << "slot " << slot;
   }
}

} // namespace

TEST(PpuMirroring, Codes)
{
   // The pages are listed by slot: vertical mirroring, 0 1 0 1, makes $2800 show the same page as
   // $2000.
   struct mirroring_case {
      int code;
      int pages[4];
   } cases[] = {
      {PPU_MIRRORING_HORIZONTAL, {0, 0, 1, 1}},
      {PPU_MIRRORING_VERTICAL, {0, 1, 0, 1}},
      {PPU_MIRRORING_FOUR_SCREEN, {0, 1, 2, 3}},
      {PPU_MIRRORING_ONE_SCREEN_A, {0, 0, 0, 0}},
      {PPU_MIRRORING_ONE_SCREEN_B, {1, 1, 1, 1}},
      {PPU_MIRRORING_ONE_SCREEN_C, {2, 2, 2, 2}},
      {PPU_MIRRORING_ONE_SCREEN_D, {3, 3, 3, 3}},
   };
   for (const mirroring_case &c : cases) {
      SCOPED_TRACE(c.code);
      ppu_set_mirroring(c.code);
      EXPECT_EQ(c.code, ppu_get_mirroring());
      expect_slots(c.pages[0], c.pages[1], c.pages[2], c.pages[3]);
   }

   // Code 3 shows the one-screen page chosen last.
   ppu_set_mirroring(PPU_MIRRORING_ONE_SCREEN_C);
   // The change to another layout in between shows that the chosen page outlives it.
   ppu_set_mirroring(PPU_MIRRORING_VERTICAL);
   ppu_set_mirroring(PPU_MIRRORING_ONE_SCREEN);
   EXPECT_EQ(PPU_MIRRORING_ONE_SCREEN, ppu_get_mirroring());
   expect_slots(2, 2, 2, 2);

   // Other codes are kept and change nothing.
   ppu_set_mirroring(PPU_MIRRORING_VERTICAL);
   // The layout set just before makes it visible that the slots do not move, while the getter
   // returns the code as it was given.
   ppu_set_mirroring(8);
   EXPECT_EQ(8, ppu_get_mirroring());
   expect_slots(0, 1, 0, 1);
   ppu_set_mirroring(-1);
   EXPECT_EQ(-1, ppu_get_mirroring());
   expect_slots(0, 1, 0, 1);
}

// A machine state can carry code 3 before any one-screen page was chosen in
// this run of the program; it must show page A, not nothing. Checked in a
// fresh copy of the test program, where no page was chosen yet.
TEST(PpuMirroring, OneScreenBeforeAnyPageWasChosen)
{
   // This style runs the test program anew for the child, so its globals hold their starting
   // values. A plain fork would inherit the page chosen by the tests before.
   GTEST_FLAG_SET(death_test_style, "threadsafe");
   // The child reports through its exit code, since failed expectations inside it would not reach
   // the parent.
   EXPECT_EXIT(
      {
         ppu_set_mirroring(PPU_MIRRORING_ONE_SCREEN);
         bool on_a = true;
         for (int slot = 0; slot < 4; slot++)
            on_a = on_a && ppu_name_table_read[slot] == ppu_name_table_ram &&
                   ppu_name_table_write[slot] == ppu_name_table_ram;
         std::exit(on_a ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(PpuMirroring, Toggle)
{
   ppu_set_mirroring(PPU_MIRRORING_HORIZONTAL);
   // Toggling swaps horizontal and vertical, and twice leads back to the start.
   ppu_toggle_mirroring();
   EXPECT_EQ(PPU_MIRRORING_VERTICAL, ppu_get_mirroring());
   expect_slots(0, 1, 0, 1);
   ppu_toggle_mirroring();
   EXPECT_EQ(PPU_MIRRORING_HORIZONTAL, ppu_get_mirroring());
   expect_slots(0, 0, 1, 1);

   // Four-screen and one-screen layouts have no counterpart, so a toggle must leave both the code
   // and the slots alone.
   ppu_set_mirroring(PPU_MIRRORING_FOUR_SCREEN);
   ppu_toggle_mirroring();
   EXPECT_EQ(PPU_MIRRORING_FOUR_SCREEN, ppu_get_mirroring());
   expect_slots(0, 1, 2, 3);
   ppu_set_mirroring(PPU_MIRRORING_ONE_SCREEN_B);
   ppu_toggle_mirroring();
   EXPECT_EQ(PPU_MIRRORING_ONE_SCREEN_B, ppu_get_mirroring());
   expect_slots(1, 1, 1, 1);
}

TEST_F(PpuMemory, NameTableServicesOverrideSlots)
{
   // Static, so its address stays valid for as long as a slot may point to it.
   static uint8_t board_ram[1024];
   make_chr_rom(2);
   ppu_set_mirroring(PPU_MIRRORING_VERTICAL);

   ppu_set_name_table(0, board_ram);
   ppu_set_name_table_page(1, 3);
   ppu_set_name_table_read_only(2, board_ram);
   // Two 8 KB banks make 16 pages of 1 KB, so page 9 exists and its byte 0 reads 9.
   ppu_set_name_table_chr_rom(3, 9);
   // Setting single slots does not touch the stored code, which now no longer describes what the
   // slots show.
   EXPECT_EQ(PPU_MIRRORING_VERTICAL, ppu_get_mirroring());

   EXPECT_EQ(board_ram, ppu_name_table_read[0]);
   EXPECT_EQ(board_ram, ppu_name_table_write[0]);
   EXPECT_EQ(page_of(3), ppu_name_table_read[1]);
   EXPECT_EQ(page_of(3), ppu_name_table_write[1]);
   EXPECT_EQ(board_ram, ppu_name_table_read[2]);
   EXPECT_EQ(ppu_discard_page, ppu_name_table_write[2]);
   EXPECT_EQ(global_rom.chr_data + 9 * 1024, ppu_name_table_read[3]);
   EXPECT_EQ(ppu_discard_page, ppu_name_table_write[3]);
   EXPECT_EQ(9, ppu_name_table_read[3][0]);

   // Choosing page D and then leaving it makes 3 the remembered page. The one-screen service below
   // uses it without changing the code, unlike ppu_set_mirroring.
   ppu_set_mirroring(PPU_MIRRORING_ONE_SCREEN_D);
   ppu_set_mirroring(PPU_MIRRORING_HORIZONTAL);
   ppu_set_name_tables_one_screen();
   EXPECT_EQ(PPU_MIRRORING_HORIZONTAL, ppu_get_mirroring());
   expect_slots(3, 3, 3, 3);
}
