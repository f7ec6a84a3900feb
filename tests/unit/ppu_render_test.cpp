// The scanline renderer on small fixtures: a handful of tiles in pattern RAM,
// name tables written directly, and a palette in which every background
// entry i holds colour i and every sprite entry i holds colour $20 + i. A
// drawn row then reads as a string: '0'-'f' for background entries, 'A'-'P'
// for sprite entries ('B' is sprite colour 1).
#include <vector>

#include "core/input.h"
#include "ppu_fixture.h"
#include "test_support.h"

namespace {

// One 8-pixel row pattern per tile, the same on all eight rows; digits are
// the 2-bit colours.
const char *const tile_rows[] = {
   "00000000", // 0 empty
   "11111111", // 1
   "22222222", // 2
   "33333333", // 3
   "11110000", // 4 left half
   "12301230", // 5 every column told apart by its neighbours
   "10000000", // 6 one pixel at the left
   "00000001", // 7 one pixel at the right
};

void put_tile(int tile, const char *const rows[8])
{
   uint8_t *planes = ppu_pattern_ram + tile * 16;
   for (int r = 0; r < 8; r++) {
      uint8_t p0 = 0, p1 = 0;
      for (int i = 0; i < 8; i++) {
         int colour = rows[r][i] - '0';
         if (colour & 1)
            p0 |= 0x80 >> i;
         if (colour & 2)
            p1 |= 0x80 >> i;
      }
      planes[r] = p0;
      planes[r + 8] = p1;
   }
}

void put_tile(int tile, const char *row)
{
   const char *rows[8] = {row, row, row, row, row, row, row, row};
   put_tile(tile, rows);
}

} // namespace

class PpuRender : public PpuFixture {
protected:
   void SetUp() override
   {
      PpuFixture::SetUp();
      for (int t = 0; t < 8; t++)
         put_tile(t, tile_rows[t]);
      // The $1000 bank: tile 2 colour 3, tile 3 colour 1 (8x16 sprites).
      put_tile(0x102, "33333333");
      put_tile(0x103, "11111111");
      ppu_decode_chr_ram_all();
      for (int i = 0; i < 16; i++) {
         ppu_palette[i] = (uint8_t)i;
         ppu_palette[16 + i] = (uint8_t)(0x20 + i);
      }
      std::memset(ppu_name_table_ram, 0, sizeof ppu_name_table_ram);
      park_sprites();
      ppu_write(0x2000, 0x00);
      ppu_write(0x2001, 0x1E);
      ppu_address = 0;
      ppu_fine_x = 0;
   }

   static void park_sprites(void)
   {
      std::memset(ppu_oam, 0xF0, sizeof ppu_oam);
      ppu_sprite_lists_dirty = 1;
   }

   static void sprite(int number, int y, int tile, int attributes, int x)
   {
      ppu_oam[number * 4 + 0] = (uint8_t)y;
      ppu_oam[number * 4 + 1] = (uint8_t)tile;
      ppu_oam[number * 4 + 2] = (uint8_t)attributes;
      ppu_oam[number * 4 + 3] = (uint8_t)x;
      ppu_sprite_lists_dirty = 1;
   }

   // Name table page (0 = A, 1 = B), tile row and column.
   static void name(int page, int row, int column, int tile)
   {
      ppu_name_table_ram[page * 1024 + row * 32 + column] = (uint8_t)tile;
   }

   static void fill_row(int page, int row, int tile)
   {
      for (int column = 0; column < 32; column++)
         name(page, row, column, tile);
   }

   static void attribute(int page, int index, int value)
   {
      ppu_name_table_ram[page * 1024 + 0x3C0 + index] = (uint8_t)value;
   }

   static std::string row(int line, int from = 0, int count = 32)
   {
      std::string text;
      for (int x = from; x < from + count; x++) {
         int pixel = video_buffer->line[line][x];
         int colour = pixel - 1;
         if (pixel == 0)
            text += '.';
         else if (colour < 16)
            text += "0123456789abcdef"[colour];
         else if (colour >= 0x20 && colour < 0x30)
            text += (char)('A' + colour - 0x20);
         else
            text += '?';
      }
      return text;
   }

   static void render(int line, int address, int fine_x = 0)
   {
      ppu_address = address;
      ppu_fine_x = fine_x;
      ppu_render_line(line);
   }
};

TEST_F(PpuRender, FineXThreeStartsInsideTheFirstTile)
{
   ppu_write(0x2001, 0x0A);
   name(0, 0, 0, 5);
   name(0, 0, 1, 1);
   name(0, 0, 2, 2);
   name(0, 0, 3, 3);
   render(0, 0x0000, 3);
   EXPECT_EQ(row(0, 0, 29), "01230" "11111111" "22222222" "33333333");
   // 33 tiles on from coarse x 0: coarse x 1 of the other name table.
   EXPECT_EQ(ppu_address, 0x0401);
}

TEST_F(PpuRender, FineScrollFillsTheRightEdgeFromATileMore)
{
   ppu_write(0x2001, 0x0A);
   fill_row(0, 0, 0);
   fill_row(1, 0, 0);
   name(1, 0, 0, 5); // the 33rd tile, coarse x 0 of the other table
   render(0, 0x0000, 3);
   EXPECT_EQ(row(0, 248, 8), "00000123");
   render(0, 0x0000, 0);
   EXPECT_EQ(row(0, 248, 8), "00000000") << "without fine scroll the 33rd tile lies past the edge";
}

TEST_F(PpuRender, LeftClippingKeepsTheBackdrop)
{
   ppu_write(0x2001, 0x08);
   fill_row(0, 0, 1);
   render(0, 0x0000, 0);
   EXPECT_EQ(row(0, 0, 16), "00000000" "11111111");

   name(0, 0, 1, 5);
   render(0, 0x0000, 3);
   EXPECT_EQ(row(0, 0, 16), "00000000" "01230" "111");
}

TEST_F(PpuRender, AttributeQuadrants)
{
   ppu_write(0x2001, 0x0A);
   for (int r = 0; r < 4; r++)
      fill_row(0, r, 3);
   attribute(0, 0, 0xE4); // top left 0, top right 1, bottom left 2, bottom right 3
   attribute(0, 1, 0x00);

   render(0, 0 << 5);
   EXPECT_EQ(row(0), std::string(16, '3') + std::string(16, '7'));
   render(1, 2 << 5);
   EXPECT_EQ(row(1), std::string(16, 'b') + std::string(16, 'f'));
   // Starting halfway through an attribute group picks its right half.
   render(2, 2);
   EXPECT_EQ(row(2), std::string(16, '7') + std::string(16, '3'));
   render(3, (2 << 5) | 3);
   EXPECT_EQ(row(3, 0, 16), std::string(8, 'f') + std::string(8, '3'));
}

TEST_F(PpuRender, NameTableWrapsAtCoarseX31)
{
   ppu_write(0x2001, 0x0A);
   name(0, 0, 31, 1);
   name(1, 0, 0, 2);
   name(1, 0, 1, 3);
   attribute(1, 0, 0x01);
   render(0, 31);
   EXPECT_EQ(row(0, 0, 24), "11111111" "66666666" "77777777");
   EXPECT_EQ(ppu_address, 0x0000) << "33 tiles on from coarse x 31 comes back to the first table";
}

TEST_F(PpuRender, FineYPicksThePatternRow)
{
   const char *rows[8] = {"00000000", "00000000", "00000000", "00000000",
                          "00000000", "22222222", "00000000", "00000000"};
   put_tile(8, rows);
   ppu_decode_chr_ram_all();
   ppu_write(0x2001, 0x0A);
   name(0, 1, 0, 8);
   render(0, 0x5000 | (1 << 5));
   EXPECT_EQ(row(0, 0, 8), "22222222");
   render(1, 0x4000 | (1 << 5));
   EXPECT_EQ(row(1, 0, 8), "00000000");
}

// Lower-numbered sprites win; a behind sprite that loses to the background
// still hides higher-numbered sprites there.
TEST_F(PpuRender, SpritePriority)
{
   name(0, 1, 0, 4);
   sprite(1, 7, 1, 0x20, 0);  // behind, colour 1
   sprite(2, 7, 2, 0x01, 2);  // front, group 1 colour 2
   sprite(3, 7, 3, 0x00, 12); // front, colour 3
   sprite(4, 7, 1, 0x20, 16); // behind, over transparent background
   render(8, 1 << 5);
   EXPECT_EQ(row(8, 0, 24), "1111BBBBGG00DDDDDDDDBBBB");
}

TEST_F(PpuRender, SpriteFlipsAndRows)
{
   const char *rows[8] = {"12000000", "00000000", "00000000", "00000000",
                          "00000000", "00000000", "00000000", "00000003"};
   put_tile(9, rows);
   ppu_decode_chr_ram_all();
   ppu_write(0x2001, 0x16);
   sprite(1, 9, 9, 0x00, 40);
   sprite(2, 9, 9, 0x40, 60);
   sprite(3, 9, 9, 0x80, 80);
   sprite(4, 9, 9, 0xC0, 100);
   render(10, 0);
   EXPECT_EQ(row(10, 40, 8), "BC000000");
   EXPECT_EQ(row(10, 60, 8), "000000CB");
   EXPECT_EQ(row(10, 80, 8), "0000000D");
   EXPECT_EQ(row(10, 100, 8), "D0000000");
}

TEST_F(PpuRender, SpriteLeftClipping)
{
   ppu_write(0x2001, 0x1A); // background shown at the left, sprites clipped
   sprite(1, 9, 1, 0, 0);
   sprite(2, 9, 2, 0, 4);
   render(10, 0);
   EXPECT_EQ(row(10, 0, 16), "0000" "0000" "CCCC" "0000");
   ppu_write(0x2001, 0x1E);
   render(11, 0);
   EXPECT_EQ(row(11, 0, 16), "BBBBBBBB" "CCCC" "0000");
}

TEST_F(PpuRender, SpriteAtTheRightEdgeStopsAtPixel255)
{
   ppu_write(0x2001, 0x16);
   sprite(1, 9, 1, 0, 252);
   render(10, 0);
   EXPECT_EQ(row(10, 248, 8), "0000BBBB");
   EXPECT_EQ(base->line[16 + 10][8 + 256], 0) << "sprites write nothing past x = 255";
}

namespace {

struct hit_case {
   const char *name;
   int mask;
   int attributes;
   int background_tile;
   int x;
   int sprite_tile;
   int expect_pending;
   char expect_pixel;
};

const hit_case hit_cases[] = {
   {"in front of opaque background", 0x1E, 0x00, 1, 20, 6, 21, 'B'},
   {"behind opaque background", 0x1E, 0x20, 1, 20, 6, 21, '1'},
   {"in front of transparent background", 0x1E, 0x00, 0, 20, 6, 0, 'B'},
   {"behind transparent background", 0x1E, 0x20, 0, 20, 6, 0, 'B'},
   {"background off", 0x16, 0x00, 1, 20, 6, 0, 'B'},
   {"transparent sprite pixel", 0x1E, 0x00, 1, 20, 0, 0, '1'},
   {"first pixel counts: hit at the sprite's right pixel", 0x1E, 0x00, 1, 30, 7, 38, '1'},
   {"both clipped, sprite from x = 4", 0x18, 0x00, 1, 4, 1, 9, '0'},
   {"both clipped, sprite at x = 0", 0x18, 0x00, 1, 0, 1, 0, '0'},
};

} // namespace

TEST_F(PpuRender, SpriteZeroHit)
{
   for (const hit_case &c : hit_cases) {
      SCOPED_TRACE(c.name);
      fill_row(0, 1, c.background_tile);
      ppu_write(0x2001, c.mask);
      park_sprites();
      sprite(0, 7, c.sprite_tile, c.attributes, c.x);
      ppu_sprite_0_pending = 0;
      render(8, 1 << 5);
      EXPECT_EQ(ppu_sprite_0_pending, c.expect_pending);
      EXPECT_EQ(row(8, c.x, 1)[0], c.expect_pixel);
   }
}

// Another sprite never hits, and sprite 0 wins over it.
TEST_F(PpuRender, OnlySpriteZeroHits)
{
   fill_row(0, 1, 1);
   sprite(1, 7, 1, 0, 20);
   render(8, 1 << 5);
   EXPECT_EQ(ppu_sprite_0_pending, 0);

   sprite(0, 7, 2, 0x20, 20); // behind: loses to the background, hides sprite 1
   render(8, 1 << 5);
   EXPECT_EQ(ppu_sprite_0_pending, 21);
   EXPECT_EQ(row(8, 20, 8), "11111111");
}

// The layer switches change what is drawn, not the priorities or the hit.
TEST_F(PpuRender, LayerSwitches)
{
   name(0, 1, 0, 4);
   sprite(0, 7, 1, 0x20, 0);  // behind: hit on pixels 0-3
   sprite(1, 7, 2, 0x00, 0);  // front, but sprite 0 claimed its pixels
   sprite(2, 7, 3, 0x00, 10); // front
   sprite(3, 7, 2, 0x20, 20); // behind

   ppu_background_layer = 0;
   render(8, 1 << 5);
   EXPECT_EQ(row(8, 0, 28), "0000BBBB00DDDDDDDD00CCCCCCCC");
   EXPECT_EQ(ppu_sprite_0_pending, 1);

   ppu_background_layer = 1;
   ppu_sprites_layer_b = 0;
   ppu_sprite_0_pending = 0;
   render(8, 1 << 5);
   EXPECT_EQ(row(8, 0, 28), "1111BBBB000000000000CCCCCCCC");
   EXPECT_EQ(ppu_sprite_0_pending, 1) << "sprite 0 ignores the switches while the background is on";

   ppu_sprites_layer_b = 1;
   ppu_sprites_layer_a = 0;
   render(8, 1 << 5);
   EXPECT_EQ(row(8, 0, 28), "1111BBBB00DDDDDDDD0000000000");
}

namespace {

// The PPU's side of line `line` of a frame as the frame loop runs it, up to
// the point where the processor starts on the line: the line-start mark,
// then the step for the line.
void start_frame_line(int line, bool drawn)
{
   current_scanline = line;
   cpu_state.cycle_target = line * 341;
   cpu_mark_line_start();
   if (line < 240) {
      ppu_start_line();
      if (drawn)
         ppu_render_line(line);
      else
         ppu_skip_line(line);
   } else if (line == 240) {
      if (drawn)
         ppu_start_vblank();
      else
         ppu_start_skipped_vblank();
   } else if (line == 241) {
      ppu_raise_nmi();
   } else if (line == 261) {
      ppu_end_vblank();
   }
}

// $2002 bit 6 read `cycles` processor cycles into the current line.
int hit_bit_at(int cycles)
{
   cpu_state.cycle_counter = cpu_line_mark + 3 * cycles;
   return ppu_read(0x2002) & 0x40;
}

} // namespace

// A hit found on line 239 is as certain once vblank starts as a hit on any
// other line is once the next line starts: every $2002 read in vblank sees
// it, wherever in its line the read falls, until the last line ends vblank;
// on drawn and skipped frames alike.
TEST_F(PpuRender, HitOnTheLastLineHoldsThroughVblank)
{
   test_frame_buffer frame_buffer; // a drawn frame's vblank presents to `screen`
   fill_row(0, 29, 1);
   sprite(0, 238, 1, 0x00, 200); // its top row on line 239, over the background
   const int row_239 = (29 << 5) | (7 << 12);
   // Found at x = 200: within line 239 a read would see it from cycle 67 on.
   const int cycles[] = {0, 1, 30, 66, 67, 100, 113};
   const struct {
      int line;
      int expected;
   } reads[] = {{240, 0x40}, {241, 0x40}, {260, 0x40}, {261, 0}};

   for (bool drawn : {true, false}) {
      for (const auto &r : reads) {
         for (int at : cycles) {
            SCOPED_TRACE(std::string(drawn ? "drawn" : "skipped") + " frame, line " +
                         std::to_string(r.line) + ", cycle " + std::to_string(at));
            ppu_end_vblank();
            ppu_address = row_239;
            start_frame_line(239, drawn);
            ASSERT_EQ(ppu_sprite_0_pending, 201);
            for (int line = 240; line <= r.line; line++)
               start_frame_line(line, drawn);
            EXPECT_EQ(hit_bit_at(at), r.expected);
         }
      }
   }
}

TEST_F(PpuRender, NineSpritesOnALine)
{
   ppu_write(0x2001, 0x16);
   for (int s = 1; s <= 9; s++)
      sprite(s, 9, 1, 0, (s - 1) * 10);
   render(10, 0);
   EXPECT_EQ(row(10, 70, 20), "BBBBBBBB00" "0000000000");
   EXPECT_EQ(ppu_sprite_counts[10], 8);
   EXPECT_EQ(ppu_sprite_overflow[10], 0x20);
   EXPECT_EQ(ppu_sprite_overflow[18], 0x00);
   current_scanline = 10;
   EXPECT_EQ(ppu_read(0x2002) & 0x20, 0x20);
   current_scanline = 18;
   EXPECT_EQ(ppu_read(0x2002) & 0x20, 0x00);
}

TEST_F(PpuRender, SpriteListsSkipLinesPastTheBottom)
{
   sprite(1, 238, 1, 0, 0);
   sprite(2, 239, 1, 0, 0);
   ppu_build_sprite_lists();
   EXPECT_EQ(ppu_sprite_counts[239], 1);
   for (int line = 0; line < 239; line++)
      ASSERT_EQ(ppu_sprite_counts[line], 0) << line;
}

TEST_F(PpuRender, EightBySixteenSprites)
{
   ppu_write(0x2000, 0x28); // 8x16, and a sprite base that 8x16 ignores
   ppu_write(0x2001, 0x16);
   sprite(1, 19, 3, 0x00, 0);  // odd: tiles 2 and 3 of the $1000 bank
   sprite(2, 19, 2, 0x00, 10); // even: tiles 2 and 3 of the $0000 bank
   sprite(3, 19, 3, 0x80, 20); // flipped
   render(20, 0);
   EXPECT_EQ(row(20, 0, 28), "DDDDDDDD00CCCCCCCC00BBBBBBBB");
   render(28, 0);
   EXPECT_EQ(row(28, 0, 28), "BBBBBBBB00DDDDDDDD00DDDDDDDD");
   render(35, 0);
   EXPECT_EQ(row(35, 0, 28), "BBBBBBBB00DDDDDDDD00DDDDDDDD");
   render(36, 0);
   EXPECT_EQ(row(36, 0, 8), "00000000");
}

TEST_F(PpuRender, GreyscaleAndRenderingOff)
{
   ppu_palette[0] = 0x0F;
   ppu_palette[1] = 0x2C;
   fill_row(0, 0, 1);
   ppu_write(0x2001, 0x0B);
   render(0, 0);
   EXPECT_EQ(video_buffer->line[0][0], 0x20 + 1);

   ppu_write(0x2001, 0x00);
   sprite(0, 0, 1, 0, 0);
   ppu_sprite_0_pending = 0;
   render(1, 5);
   for (int x = 0; x < 256; x++)
      ASSERT_EQ(video_buffer->line[1][x], 0x0F + 1) << x;
   EXPECT_EQ(ppu_address, 5) << "no background pass, no scroll";
   EXPECT_EQ(ppu_sprite_0_pending, 0);
   EXPECT_EQ(ppu_palette_mask, 0x3F);
}

TEST_F(PpuRender, PatternWritesShowFromTheNextLine)
{
   ppu_write(0x2001, 0x0A);
   fill_row(0, 0, 10);
   render(0, 0);
   EXPECT_EQ(row(0, 0, 8), "00000000");
   for (int r = 0; r < 8; r++) {
      poke(10 * 16 + r, 0xFF);
      poke(10 * 16 + 8 + r, 0xFF);
   }
   render(1, 0);
   EXPECT_EQ(row(1, 0, 8), "33333333");
}

TEST_F(PpuRender, SkippedLinesDrawOnlyForSpriteZero)
{
   fill_row(0, 0, 1);
   sprite(0, 19, 1, 0, 40);
   ppu_sprite_0_hit = 0;
   for (int line : {19, 20, 27, 28}) {
      std::memset(video_buffer->line[line], 0xEE, 256);
      ppu_address = 0;
      ppu_skip_line(line);
   }
   EXPECT_EQ(video_buffer->line[19][0], 0xEE);
   EXPECT_NE(video_buffer->line[20][0], 0xEE);
   EXPECT_NE(video_buffer->line[27][0], 0xEE);
   EXPECT_EQ(video_buffer->line[28][0], 0xEE);

   ppu_sprite_0_hit = 0x40;
   std::memset(video_buffer->line[20], 0xEE, 256);
   ppu_skip_line(20);
   EXPECT_EQ(video_buffer->line[20][0], 0xEE) << "the hit is already known";

   ppu_sprite_0_hit = 0;
   ppu_write(0x2001, 0x08);
   ppu_skip_line(20);
   EXPECT_EQ(video_buffer->line[20][0], 0xEE) << "no hit without sprites";

   // The light gun's line is drawn so that the gun can sense it.
   input_enable_zapper = 1;
   input_zapper_on_screen = 1;
   input_zapper_y = 50;
   for (int line : {50, 51})
      std::memset(video_buffer->line[line], 0xEE, 256);
   ppu_skip_line(50);
   ppu_skip_line(51);
   EXPECT_NE(video_buffer->line[50][0], 0xEE);
   EXPECT_EQ(video_buffer->line[51][0], 0xEE);
   input_zapper_on_screen = 0;
   std::memset(video_buffer->line[50], 0xEE, 256);
   ppu_skip_line(50);
   EXPECT_EQ(video_buffer->line[50][0], 0xEE) << "not before the gun was placed";
   input_enable_zapper = 0;
   input_zapper_y = 0;
}

namespace {
std::vector<int> latch_calls;
void record_latch(int address) { latch_calls.push_back(address); }
} // namespace

TEST_F(PpuRender, LatchHookSeesTilesFdAndFe)
{
   latch_calls.clear();
   mmc_chr_latch_hook = record_latch;
   ppu_write(0x2000, 0x18); // background and sprites from $1000
   name(0, 1, 0, 0xFD);
   name(0, 1, 1, 0xFC);
   name(0, 1, 2, 0xFE);
   sprite(1, 7, 0xFE, 0, 40);
   sprite(2, 7, 0xFC, 0, 50);
   render(11, (1 << 5) | 0x3000);
   std::vector<int> expected = {0x1FD0, 0x1FE0, 0x1FE0 + 3};
   EXPECT_EQ(latch_calls, expected);

   // The data port: pattern reads and writes with the low 12 bits in
   // $FD0-$FEF reach the hook as well.
   latch_calls.clear();
   set_address(0x0FD8);
   ppu_read(0x2007);
   set_address(0x0FF0);
   ppu_read(0x2007);
   poke(0x1FEF, 0);
   expected = {0x0FD8, 0x1FEF};
   EXPECT_EQ(latch_calls, expected);
}
