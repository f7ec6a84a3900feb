// The PPU under real test cartridges: results read through the $6000
// protocol or off the screen (the name table, whose font maps tiles to
// ASCII), frame-skip independence, and frame-buffer checksums of two title
// screens (each written out as a PNG for a look by eye).
#include <allegro.h>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "core/cpu.h"
#include "core/crc.h"
#include "core/machine.h"
#include "core/ppu.h"
#include "core/rom.h"
#include "test_support.h"
#include "video/video.h"

namespace {

class PpuCartridge : public testing::Test {
protected:
   test_frame_buffer frame_buffer;

   void SetUp() override { machine_type = MACHINE_TYPE_NTSC; }

   void TearDown() override
   {
      stop();
      machine_render_frame = 1;
   }

   static void stop(void)
   {
      if (rom_is_loaded) {
         rom_free(&global_rom);
         rom_is_loaded = 0;
         // No page or pattern slot may point into the freed cartridge.
         cpu_build_memory_map();
         ppu_set_chr_ram();
      }
   }

   // A public cartridge of a table run in one test, or "" after a note
   // that it is not here; a test none of whose cartridges ran skips.
   static std::string table_rom(const char *relative)
   {
      std::string path = test_shared_rom(relative);
      if (path.empty())
         std::printf("not run: %s is not available here\n", relative);
      return path;
   }

   static bool start(const std::string &path)
   {
      stop();
      if (rom_load(path.c_str(), &global_rom) != 0)
         return false;
      rom_is_loaded = 1;
      return machine_init() == 0;
   }

   static void run(int frames, bool drawn)
   {
      machine_render_frame = drawn ? 1 : 0;
      for (int i = 0; i < frames; i++)
         machine_emulate_frame();
   }

   // The first name table as text, one line per tile row, trailing blanks cut.
   static std::string screen_text(void)
   {
      std::string text;
      for (int r = 0; r < 30; r++) {
         std::string line;
         for (int c = 0; c < 32; c++) {
            int tile = ppu_name_table_read[0][r * 32 + c];
            line += (tile >= 0x20 && tile < 0x7F) ? (char)tile : ' ';
         }
         line.erase(line.find_last_not_of(' ') + 1);
         size_t first = line.find_first_not_of(' ');
         if (first != std::string::npos)
            text += line.substr(first) + "\n";
      }
      return text;
   }

   static bool protocol_signature(void)
   {
      return cpu_read(0x6001) == 0xDE && cpu_read(0x6002) == 0xB0 && cpu_read(0x6003) == 0x61;
   }

   static uint32_t frame_checksum(void)
   {
      uint8_t pixels[256 * 240];
      for (int y = 0; y < 240; y++)
         std::memcpy(pixels + y * 256, video_buffer->line[y], 256);
      return crc32_compute(pixels, sizeof pixels);
   }
};

// A tiny PNG writer (8-bit greyscale would lose the colours, so the
// frame-buffer values go through a fixed 64-colour NES palette as RGB).
void png_chunk(std::FILE *file, const char *type, const std::vector<uint8_t> &data)
{
   uint8_t length[4] = {(uint8_t)(data.size() >> 24), (uint8_t)(data.size() >> 16),
                        (uint8_t)(data.size() >> 8), (uint8_t)data.size()};
   std::fwrite(length, 1, 4, file);
   std::fwrite(type, 1, 4, file);
   if (!data.empty())
      std::fwrite(data.data(), 1, data.size(), file);
   uLong crc = crc32(0, (const Bytef *)type, 4);
   if (!data.empty())
      crc = crc32(crc, data.data(), (uInt)data.size());
   uint8_t tail[4] = {(uint8_t)(crc >> 24), (uint8_t)(crc >> 16), (uint8_t)(crc >> 8), (uint8_t)crc};
   std::fwrite(tail, 1, 4, file);
}

const uint8_t nes_colours[64][3] = {
   {84, 84, 84}, {0, 30, 116}, {8, 16, 144}, {48, 0, 136}, {68, 0, 100}, {92, 0, 48}, {84, 4, 0}, {60, 24, 0},
   {32, 42, 0}, {8, 58, 0}, {0, 64, 0}, {0, 60, 0}, {0, 50, 60}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},
   {152, 150, 152}, {8, 76, 196}, {48, 50, 236}, {92, 30, 228}, {136, 20, 176}, {160, 20, 100}, {152, 34, 32}, {120, 60, 0},
   {84, 90, 0}, {40, 114, 0}, {8, 124, 0}, {0, 118, 40}, {0, 102, 120}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},
   {236, 238, 236}, {76, 154, 236}, {120, 124, 236}, {176, 98, 236}, {228, 84, 236}, {236, 88, 180}, {236, 106, 100}, {212, 136, 32},
   {160, 170, 0}, {116, 196, 0}, {76, 208, 32}, {56, 204, 108}, {56, 180, 204}, {60, 60, 60}, {0, 0, 0}, {0, 0, 0},
   {236, 238, 236}, {168, 204, 236}, {188, 188, 236}, {212, 178, 236}, {236, 174, 236}, {236, 174, 212}, {236, 180, 176}, {228, 196, 144},
   {204, 210, 120}, {180, 222, 120}, {168, 226, 144}, {152, 226, 180}, {160, 214, 228}, {160, 162, 160}, {0, 0, 0}, {0, 0, 0},
};

// Beside the test program, in the build tree.
std::string output_path(const char *name)
{
   char self[1024];
   ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
   if (length <= 0)
      return name;
   self[length] = 0;
   std::string folder(self);
   return folder.substr(0, folder.rfind('/') + 1) + name;
}

bool write_png(const std::string &path, BITMAP *frame)
{
   std::vector<uint8_t> raw;
   for (int y = 0; y < frame->h; y++) {
      raw.push_back(0);
      for (int x = 0; x < frame->w; x++) {
         int value = frame->line[y][x];
         const uint8_t *rgb = value >= 1 && value <= 64 ? nes_colours[value - 1] : nes_colours[0x0F];
         raw.insert(raw.end(), rgb, rgb + 3);
      }
   }
   uLongf size = compressBound((uLong)raw.size());
   std::vector<uint8_t> packed(size);
   if (compress2(packed.data(), &size, raw.data(), (uLong)raw.size(), 9) != Z_OK)
      return false;
   packed.resize(size);

   std::FILE *file = std::fopen(path.c_str(), "wb");
   if (!file)
      return false;
   std::fwrite("\x89PNG\r\n\x1a\n", 1, 8, file);
   std::vector<uint8_t> header = {0, 0, (uint8_t)(frame->w >> 8), (uint8_t)frame->w,
                                  0, 0, (uint8_t)(frame->h >> 8), (uint8_t)frame->h, 8, 2, 0, 0, 0};
   png_chunk(file, "IHDR", header);
   png_chunk(file, "IDAT", packed);
   png_chunk(file, "IEND", {});
   return std::fclose(file) == 0;
}

struct protocol_case {
   const char *path;
   int expected_status;
   const char *why; // for a result other than 0
};

// ppu_vbl_nmi reports through $6000.
const protocol_case protocol_cases[] = {
   {"ppu_vbl_nmi/rom_singles/01-vbl_basics.nes", 0, ""},
   // The test enables NMIs shortly before the vertical blank and expects the
   // NMI within about 160 cycles; lines run whole here, the flag is set at
   // the start of line 240 and the NMI raised a full line later, on 241.
   {"ppu_vbl_nmi/rom_singles/04-nmi_control.nes", 3,
    "NMI comes one whole line after the VBL flag under line-granular timing"},
};

} // namespace

TEST_F(PpuCartridge, VblankAndNmiTests)
{
   int ran = 0;
   for (const protocol_case &c : protocol_cases) {
      SCOPED_TRACE(c.path);
      std::string path = table_rom(c.path);
      if (path.empty())
         continue;
      ran++;
      ASSERT_TRUE(start(path));
      int frames = 0;
      while (frames < 1200 && !(protocol_signature() && cpu_read(0x6000) < 0x80)) {
         run(1, false);
         frames++;
      }
      ASSERT_TRUE(protocol_signature());
      EXPECT_EQ(cpu_read(0x6000), c.expected_status) << c.why;
   }
   if (!ran)
      GTEST_SKIP() << "none of its test cartridges is available here";
}

namespace {

struct screen_case {
   const char *path;
   int frames;
   const char *expected; // text that must appear on screen
   const char *why;
};

// These report on screen only. blargg's PPU tests show "$01" for a pass.
const screen_case screen_cases[] = {
   {"blargg_ppu_tests_2005.09.15b/palette_ram.nes", 120, "$01", ""},
   {"blargg_ppu_tests_2005.09.15b/sprite_ram.nes", 120, "$01", ""},
   // Palette reads here leave the read buffer as it was; the test wants the
   // name-table byte under the palette loaded into it (its result 6).
   {"blargg_ppu_tests_2005.09.15b/vram_access.nes", 120, "$06",
    "palette reads do not load the read buffer"},
   {"sprite_hit_tests_2005.10.05/01.basics.nes", 120, "PASSED", ""},
   {"sprite_hit_tests_2005.10.05/02.alignment.nes", 120, "PASSED", ""},
   {"sprite_hit_tests_2005.10.05/03.corners.nes", 120, "PASSED", ""},
   {"sprite_hit_tests_2005.10.05/04.flip.nes", 120, "PASSED", ""},
   {"sprite_hit_tests_2005.10.05/05.left_clip.nes", 120, "PASSED", ""},
   // A sprite at X = 255 draws its leftmost column at x = 255, and that
   // column can hit; the test wants no hit there (its result 2).
   {"sprite_hit_tests_2005.10.05/06.right_edge.nes", 120, "FAILED #2",
    "a hit at x = 255 is recorded"},
};

} // namespace

TEST_F(PpuCartridge, ScreenReportingTests)
{
   int ran = 0;
   for (const screen_case &c : screen_cases) {
      SCOPED_TRACE(c.path);
      std::string path = table_rom(c.path);
      if (path.empty())
         continue;
      ran++;
      ASSERT_TRUE(start(path));
      run(c.frames, false);
      std::string text = screen_text();
      EXPECT_NE(text.find(c.expected), std::string::npos) << text << c.why;
   }
   if (!ran)
      GTEST_SKIP() << "none of its test cartridges is available here";
}

// Skipped frames draw only the lines that the sprite-0 hit needs, so a
// program that polls the hit runs the same with or without drawing.
TEST_F(PpuCartridge, EmulationDoesNotDependOnFrameSkipping)
{
   REQUIRE_SHARED_ROM(path, "sprite_hit_tests_2005.10.05/02.alignment.nes");
   const int frames = 90;
   std::vector<uint8_t> ram[2];
   std::string text[2];
   for (int drawn = 0; drawn < 2; drawn++) {
      ASSERT_TRUE(start(path));
      run(frames, drawn != 0);
      ram[drawn].assign(cpu_memory, cpu_memory + 0x800);
      text[drawn] = screen_text();
   }
   EXPECT_EQ(ram[0], ram[1]);
   EXPECT_EQ(text[0], text[1]);
   EXPECT_NE(text[1].find("PASSED"), std::string::npos) << text[1];
}

namespace {

struct title_case {
   const char *path;
   const char *png;
   int frames;
   uint32_t checksum;
};

const title_case title_cases[] = {
   {"nes15-1.0.0/nes15-NTSC.nes", "ppu_title_nes15.png", 120, 0x4601F3D6},
   {"spritecans-2011/spritecans.nes", "ppu_title_spritecans.png", 400, 0xD8100240},
};

} // namespace

TEST_F(PpuCartridge, TitleScreenChecksums)
{
   int ran = 0;
   for (const title_case &c : title_cases) {
      SCOPED_TRACE(c.path);
      std::string path = table_rom(c.path);
      if (path.empty())
         continue;
      ran++;
      ASSERT_TRUE(start(path));
      run(c.frames, true);
      std::string png = output_path(c.png);
      EXPECT_TRUE(write_png(png, video_buffer));
      EXPECT_EQ(frame_checksum(), c.checksum) << "frame written to " << png;
   }
   if (!ran)
      GTEST_SKIP() << "none of its test cartridges is available here";
}
