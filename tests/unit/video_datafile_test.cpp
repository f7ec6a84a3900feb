// The embedded datafile: its objects, their order, types and sizes, and the
// palette entries the video output relies on.
#include <allegro.h>
#include <gtest/gtest.h>
#include <string>

#include "video/data.h"

namespace {

// One row of the expected datafile contents. Palettes leave both sizes at 0, as their check uses
// the byte size of a PALETTE instead.
struct expected_object {
   int index;
   const char *name;
   int type;
   int width, height; // bitmaps; for fonts the height only
};

const int PAL = DAT_PALETTE, BMP = DAT_BITMAP, FNT = DAT_FONT;

// Row i must describe object i, and the names must rise in plain character order. A new object
// therefore needs its row at the sorted place, and the count of 26 in the test below changes with
// it.
const expected_object objects[] = {
   {DEFAULT_PALETTE, "DEFAULT_PALETTE", PAL, 0, 0},
   {EGA_PALETTE_1, "EGA_PALETTE_1", PAL, 0, 0},
   {EGA_PALETTE_2, "EGA_PALETTE_2", PAL, 0, 0},
   {GNUBOY_PALETTE, "GNUBOY_PALETTE", PAL, 0, 0},
   {GRAYSCALE_PALETTE, "GRAYSCALE_PALETTE", PAL, 0, 0},
   {GUI_CLASSIC_THEME_MOUSE_SPRITE, "GUI_CLASSIC_THEME_MOUSE_SPRITE", BMP, 32, 32},
   {GUI_CLASSIC_THEME_PALETTE, "GUI_CLASSIC_THEME_PALETTE", PAL, 0, 0},
   {GUI_GENERIC_THEME_MOUSE_SPRITE, "GUI_GENERIC_THEME_MOUSE_SPRITE", BMP, 18, 20},
   {GUI_GENERIC_THEME_PALETTE, "GUI_GENERIC_THEME_PALETTE", PAL, 0, 0},
   {GUI_PANTA_THEME_BACKGROUND_IMAGE, "GUI_PANTA_THEME_BACKGROUND_IMAGE", BMP, 640, 480},
   {GUI_PANTA_THEME_MOUSE_SPRITE, "GUI_PANTA_THEME_MOUSE_SPRITE", BMP, 32, 32},
   {GUI_PANTA_THEME_PALETTE, "GUI_PANTA_THEME_PALETTE", PAL, 0, 0},
   {GUI_STAINLESS_STEEL_THEME_BACKGROUND_IMAGE, "GUI_STAINLESS_STEEL_THEME_BACKGROUND_IMAGE", BMP, 256, 67},
   {GUI_STAINLESS_STEEL_THEME_MOUSE_SPRITE, "GUI_STAINLESS_STEEL_THEME_MOUSE_SPRITE", BMP, 32, 32},
   {GUI_STAINLESS_STEEL_THEME_PALETTE, "GUI_STAINLESS_STEEL_THEME_PALETTE", PAL, 0, 0},
   {GUI_ZERO_4_THEME_BACKGROUND_IMAGE, "GUI_ZERO_4_THEME_BACKGROUND_IMAGE", BMP, 256, 200},
   {GUI_ZERO_4_THEME_MOUSE_SPRITE, "GUI_ZERO_4_THEME_MOUSE_SPRITE", BMP, 32, 32},
   {GUI_ZERO_4_THEME_PALETTE, "GUI_ZERO_4_THEME_PALETTE", PAL, 0, 0},
   {GUN_SPRITE, "GUN_SPRITE", BMP, 16, 16},
   {LARGE_FONT, "LARGE_FONT", FNT, 0, 8},
   {MODERN_NTSC_PALETTE, "MODERN_NTSC_PALETTE", PAL, 0, 0},
   {MODERN_PAL_PALETTE, "MODERN_PAL_PALETTE", PAL, 0, 0},
   {NESTER_PALETTE, "NESTER_PALETTE", PAL, 0, 0},
   {NESTICLE_PALETTE, "NESTICLE_PALETTE", PAL, 0, 0},
   {SMALL_FONT, "SMALL_FONT", FNT, 0, 6},
   {SMALL_FONT_CLEAN, "SMALL_FONT_CLEAN", FNT, 0, 8},
};

// Only these palettes go through the frame-buffer layout checks; the GUI theme palettes are left
// out.
const int nes_palettes[] = {DEFAULT_PALETTE,     EGA_PALETTE_1,      EGA_PALETTE_2,
                            GNUBOY_PALETTE,      GRAYSCALE_PALETTE,  MODERN_NTSC_PALETTE,
                            MODERN_PAL_PALETTE,  NESTER_PALETTE,     NESTICLE_PALETTE};

// The cast is unchecked, so the index must be that of a palette object.
const RGB *palette_of(int index) { return (const RGB *)datafile[index].dat; }

} // namespace

TEST(Datafile, HoldsTheTwentySixObjectsInNameOrder)
{
   // A fatal check, because the loop below indexes both the datafile and the table up to this
   // count.
   ASSERT_EQ(DATAFILE_OBJECT_COUNT, 26);
   EXPECT_EQ(datafile[26].type, DAT_END);
   // Starts empty, which sorts before every name, so the first row passes the order check too.
   std::string previous;
   for (int i = 0; i < 26; i++) {
      const expected_object &e = objects[i];
      SCOPED_TRACE(e.name);
      EXPECT_EQ(e.index, i);
      EXPECT_STREQ(get_datafile_property(&datafile[i], DAT_NAME), e.name);
      EXPECT_EQ(datafile[i].type, e.type);
      EXPECT_LT(previous, std::string(e.name));
      previous = e.name;
      if (e.type == DAT_PALETTE) {
         EXPECT_EQ(datafile[i].size, (long)sizeof(PALETTE));
      } else if (e.type == DAT_BITMAP) {
         BITMAP *b = (BITMAP *)datafile[i].dat;
         EXPECT_EQ(b->w, e.width);
         EXPECT_EQ(b->h, e.height);
         EXPECT_EQ(bitmap_color_depth(b), 8);
      } else {
         // Whatever is neither palette nor bitmap is taken for a font, so a row of another type
         // would need its own branch.
         FONT *f = (FONT *)datafile[i].dat;
         EXPECT_EQ(text_height(f), e.height);
         // A single range from 32 to 126, both ends included, gives 95 characters: printable ASCII
         // from the space to the tilde.
         EXPECT_EQ(get_font_ranges(f), 1);
         EXPECT_EQ(get_font_range_begin(f, 0), 32);
         EXPECT_EQ(get_font_range_end(f, 0), 126);
      }
   }
}

TEST(Datafile, SmallFontHasTheWidthTheMenuScalingExpects)
{
   FONT *small = (FONT *)datafile[SMALL_FONT].dat;
   EXPECT_EQ(text_length(small, "X"), 5);
   EXPECT_EQ(text_height(small), 6);
   // Glyphs are drawn, not blank.
   BITMAP *b = create_bitmap_ex(8, 16, 16);
   // A new Allegro bitmap has undefined contents, so without clearing it stray pixels of value 1
   // could be counted as lit.
   clear_bitmap(b);
   textout_ex(b, small, "A", 0, 0, 1, -1);
   int lit = 0;
   // The scan covers the 5x6 cell measured above. At least 7 of its 30 pixels must carry the text
   // colour.
   for (int y = 0; y < 6; y++)
      for (int x = 0; x < 5; x++)
         lit += getpixel(b, x, y) == 1;
   destroy_bitmap(b);
   EXPECT_GT(lit, 6);
}

TEST(Datafile, NesPalettesKeepTheLayoutTheFrameBufferExpects)
{
   for (int index : nes_palettes) {
      SCOPED_TRACE(get_datafile_property(&datafile[index], DAT_NAME));
      const RGB *p = palette_of(index);
      // The components are unsigned, so a sum of zero means that each one is zero.
      EXPECT_EQ(p[0].r + p[0].g + p[0].b, 0) << "entry 0 is black";
      for (int i = 0; i < 256; i++) {
         // Allegro palettes hold 6-bit components, so 63 is full intensity. All 256 entries are
         // checked, not just the 64 console colours.
         EXPECT_LE(p[i].r, 63);
         EXPECT_LE(p[i].g, 63);
         EXPECT_LE(p[i].b, 63);
      }
      // Entry 33 ($20) is the overlays' white; $0F (entry 16) is black.
      EXPECT_GE(p[33].r, 56);
      EXPECT_GE(p[33].g, 56);
      EXPECT_GE(p[33].b, 56);
      // $0F sits at the black level: only $0D, below it, may be darker.
      for (int i = 1; i <= 64; i++)
         if (i != 1 + 0x0D) {
            // Brightness is compared as the sum of the three components. Entry 14 ($0D) is
            // skipped, and entry 16 meets itself, which passes because equality is allowed.
            EXPECT_LE(p[16].r + p[16].g + p[16].b, p[i].r + p[i].g + p[i].b) << "$0F against entry " << i;
         }
      // The brightness rows grow: $0x darker than $3x for the greys.
      EXPECT_LT(p[1 + 0x00].g, p[1 + 0x10].g);
   }
   const RGB *grey = palette_of(GRAYSCALE_PALETTE);
   for (int i = 1; i <= 64; i++) {
      // Two equalities are enough: red equals green and green equals blue, so all three match.
      EXPECT_EQ(grey[i].r, grey[i].g);
      EXPECT_EQ(grey[i].g, grey[i].b);
   }
   // The colour palettes put the hues where the console has them: $12 blue,
   // $16 red, $1A green, $28 yellow.
   for (int index : {DEFAULT_PALETTE, MODERN_NTSC_PALETTE, MODERN_PAL_PALETTE, NESTER_PALETTE,
                     NESTICLE_PALETTE, GNUBOY_PALETTE}) {
      SCOPED_TRACE(get_datafile_property(&datafile[index], DAT_NAME));
      const RGB *p = palette_of(index);
      // A console colour sits one entry above its number, because entry 0 is taken: $12 is 18 and
      // lies at entry 19, $28 is 40 and lies at entry 41.
      const RGB &blue = p[1 + 0x12], &red = p[1 + 0x16], &green = p[1 + 0x1A], &yellow = p[1 + 0x28];
      // The margin is more than 10 steps on the 0-63 scale, so a red of 20 needs a blue of at
      // least 31. Blue is compared with red only, not with green.
      EXPECT_GT(blue.b, blue.r + 10);
      EXPECT_GT(red.r, red.b + 10);
      EXPECT_GT(red.r, red.g + 10);
      EXPECT_GT(green.g, green.r + 10);
      EXPECT_GT(green.g, green.b + 10);
      // Yellow is red and green together, so each of them has to stand clear of blue.
      EXPECT_GT(yellow.r, yellow.b + 10);
      EXPECT_GT(yellow.g, yellow.b + 10);
   }
}

TEST(Datafile, ImagesUseTheThemeEntriesAndSpritesAreMasked)
{
   const int images[] = {GUI_PANTA_THEME_BACKGROUND_IMAGE, GUI_STAINLESS_STEEL_THEME_BACKGROUND_IMAGE,
                         GUI_ZERO_4_THEME_BACKGROUND_IMAGE, GUI_CLASSIC_THEME_MOUSE_SPRITE,
                         GUI_GENERIC_THEME_MOUSE_SPRITE, GUI_PANTA_THEME_MOUSE_SPRITE,
                         GUI_STAINLESS_STEEL_THEME_MOUSE_SPRITE, GUI_ZERO_4_THEME_MOUSE_SPRITE};
   for (int index : images) {
      SCOPED_TRACE(get_datafile_property(&datafile[index], DAT_NAME));
      BITMAP *b = (BITMAP *)datafile[index].dat;
      int transparent = 0;
      for (int y = 0; y < b->h; y++)
         for (int x = 0; x < b->w; x++) {
            int v = getpixel(b, x, y);
            // Pixels are either 0 or in the range from 144 up. Values 1 to 143 are refused, which
            // keeps theme images off the entries 1-64 that hold the console colours.
            EXPECT_TRUE(v == 0 || v >= 144) << x << "," << y << " = " << v;
            transparent += v == 0;
         }
      // Sprites are found by exclusion: a background added to the list above must be named here as
      // well, or it would be tested as a sprite.
      bool sprite = index != GUI_PANTA_THEME_BACKGROUND_IMAGE &&
                    index != GUI_STAINLESS_STEEL_THEME_BACKGROUND_IMAGE &&
                    index != GUI_ZERO_4_THEME_BACKGROUND_IMAGE;
      if (sprite) {
         EXPECT_GT(transparent, 0);
         // Entry 0 is the transparent one in 8-bit sprites, so a nonzero value means that the top
         // left pixel is visible.
         EXPECT_NE(getpixel(b, 0, 0), 0) << "the pointer's tip is its first pixel";
      } else {
         // Backgrounds may not contain entry 0 at all.
         EXPECT_EQ(transparent, 0);
      }
   }

   // The crosshair holds frame-buffer values (NES colour plus one), is
   // centred on (7, 7) and transparent around its ring.
   BITMAP *gun = (BITMAP *)datafile[GUN_SPRITE].dat;
   for (int y = 0; y < 16; y++)
      for (int x = 0; x < 16; x++) {
         int v = getpixel(gun, x, y);
         // Unlike the theme images, this sprite uses the console colours' entries, 1 to 64, with 0
         // for the transparent pixels.
         EXPECT_TRUE(v == 0 || (v >= 1 && v <= 64));
      }
   EXPECT_EQ(getpixel(gun, 0, 0), 0);
   // These two points lie six pixels above and six pixels left of the centre (7, 7), where the
   // ring must be drawn.
   EXPECT_NE(getpixel(gun, 7, 1), 0);
   EXPECT_NE(getpixel(gun, 1, 7), 0);
}
