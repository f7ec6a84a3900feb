// Scenes whose pictures are pinned by CRC-32s recorded from an earlier build
// (tests/unit/goldens.txt, written by tests/tools/make_goldens): the
// scanline renderer on made-up PPU states, real cartridges frame by frame,
// and what video_blit leaves on a persistent target for several blitters at
// every colour depth through a run of frames that switch the overlays on and
// off. Each scene reports (scene name, step, CRC) to a sink; the test and the
// tool share this file, so both see the same scenes.
#pragma once

#include <allegro.h>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <zlib.h>

#include "core/cpu.h"
#include "core/input.h"
#include "core/machine.h"
#include "core/ppu.h"
#include "core/rom.h"
#include "gui/gui.h"
#include "mmc/mmc.h"
#include "sound/audio.h"
#include "sound/papu.h"
#include "test_support.h"
#include "video_support.h"
#include "video/data.h"
#include "video/video.h"

using golden_sink = std::function<void(const std::string &scene, int step, uint32_t crc)>;

// A small deterministic generator, so that both builds make the same scenes.
struct golden_random {
   uint32_t state;
   explicit golden_random(uint32_t seed) : state(seed * 2654435761u + 12345u) {}
   uint32_t next()
   {
      state = state * 1664525u + 1013904223u;
      return state >> 8;
   }
   int below(int n) { return (int)(next() % (uint32_t)n); }
};

inline uint32_t golden_crc_bytes(uint32_t crc, const void *data, size_t size)
{
   return (uint32_t)crc32(crc, (const Bytef *)data, (uInt)size);
}

// The rows of a bitmap as stored (pixel size times width bytes per row).
inline uint32_t golden_crc_bitmap(uint32_t crc, BITMAP *b)
{
   const size_t row = (size_t)b->w * (size_t)((bitmap_color_depth(b) + 7) / 8);
   for (int y = 0; y < b->h; y++)
      crc = golden_crc_bytes(crc, b->line[y], row);
   return crc;
}

// ---------------------------------------------------------------- the renderer

// MMC2-like latch: tiles $FD and $FE switch the first pattern slot between
// two pages of pattern RAM, so a switch shows in the same tile's fetch.
inline void golden_latch_hook(int address)
{
   if ((address & 0xFF0) == 0xFD0)
      ppu_set_chr_ram_page(0x0000, 2);
   else if ((address & 0xFF0) == 0xFE0)
      ppu_set_chr_ram_page(0x0000, 5);
}

// One tile of pattern RAM: empty, opaque in all pixels, or random.
inline void golden_fill_tile(golden_random &r, int tile)
{
   uint8_t *planes = ppu_pattern_ram + tile * 16;
   const int kind = r.below(4);
   for (int i = 0; i < 8; i++) {
      uint8_t p0 = (uint8_t)r.next(), p1 = (uint8_t)r.next();
      if (kind == 0)
         p0 = p1 = 0;
      else if (kind == 1)
         p1 = (uint8_t)~p0 | p1;
      else if (kind == 2)
         p0 &= 0xF0, p1 &= 0x0F;
      planes[i] = p0;
      planes[i + 8] = p1;
   }
}

// Frames of made-up PPU states drawn line by line: every combination of the
// mask bits, both sprite heights and pattern bases, fine x, layer switches,
// the latch hook, and changes of the palette, the mask, OAM and pattern RAM
// between lines. Each frame's CRC covers the frame buffer's whole base (the
// renderer writes past the right edge), the sprite-0 hit position found on
// each line and the VRAM address each line leaves.
inline void golden_ppu_scenes(const golden_sink &sink)
{
   test_frame_buffer frame;
   BITMAP *base = frame.whole();
   for (int f = 0; f < 96; f++) {
      golden_random r((uint32_t)f + 1);
      mmc_chr_latch_hook = nullptr;
      ppu_set_mirroring(PPU_MIRRORING_VERTICAL);
      ppu_set_chr_ram();
      ppu_init();
      clear_to_color(base, 0);
      for (int t = 0; t < 512; t++)
         golden_fill_tile(r, t);
      ppu_decode_chr_ram_all();
      for (int i = 0; i < PPU_NAME_TABLE_RAM_SIZE; i++)
         ppu_name_table_ram[i] = (uint8_t)r.next();
      for (int i = 0; i < 32; i++)
         ppu_palette[i] = (uint8_t)r.below(64);
      for (int i = 0; i < 256; i++)
         ppu_oam[i] = (uint8_t)r.next();
      // Crowd some lines with sprites, and put sprite 0 near the left edge
      // or right edge on some frames.
      for (int s = 0; s < 64; s += 1 + r.below(3))
         ppu_oam[s * 4] = (uint8_t)(40 + r.below(16));
      if (f % 3 == 0)
         ppu_oam[3] = (uint8_t)r.below(10);
      else if (f % 3 == 1)
         ppu_oam[3] = (uint8_t)(245 + r.below(11));

      ppu_mask = (uint8_t)(f & 0x1F) | (f >= 32 ? PPU_MASK_RENDERING : 0);
      ppu_sprite_height = (f & 0x20) ? 16 : 8;
      ppu_sprite_base = (f & 0x40) ? 0x1000 : 0;
      ppu_background_base = (f & 0x08) ? 0 : 0x1000;
      ppu_background_layer = f % 7 != 3;
      ppu_sprites_layer_a = f % 5 != 2;
      ppu_sprites_layer_b = f % 6 != 4;
      if (f % 4 == 1)
         mmc_chr_latch_hook = golden_latch_hook;
      ppu_sprite_lists_dirty = 1;
      ppu_sprite_0_hit = 0;

      uint32_t crc = 0;
      int coarse_x = r.below(32), fine_x = r.below(8), table = r.below(4);
      for (int line = 0; line < PPU_VISIBLE_LINES; line++) {
         if (r.below(16) == 0)
            ppu_palette[r.below(32)] = (uint8_t)r.below(64);
         if (r.below(24) == 0)
            ppu_mask ^= PPU_MASK_GREYSCALE;
         if (r.below(40) == 0) {
            ppu_oam[r.below(256)] = (uint8_t)r.next();
            ppu_sprite_lists_dirty = 1;
         }
         if (r.below(30) == 0)
            ppu_store_chr_ram(r.below(0x2000), (int)(r.next() & 0xFF));
         if (r.below(12) == 0) {
            coarse_x = r.below(32);
            fine_x = r.below(8);
            table = r.below(4);
         }
         const int coarse_y = (line / 8) % 30, fine_y = line % 8;
         ppu_address = fine_y << 12 | table << 10 | coarse_y << 5 | coarse_x;
         ppu_fine_x = fine_x;
         ppu_sprite_0_pending = 0;
         ppu_render_line(line);
         const int32_t after[2] = {ppu_sprite_0_pending, ppu_address};
         crc = golden_crc_bytes(crc, after, sizeof after);
      }
      crc = golden_crc_bitmap(crc, base);
      sink("ppu", f, crc);
   }
   mmc_chr_latch_hook = nullptr;
   ppu_background_layer = ppu_sprites_layer_a = ppu_sprites_layer_b = 1;
   ppu_mask = 0;
}

// Public cartridges run for a number of drawn frames; every 30 frames the
// CRC of all frame buffers so far. A cartridge that is not here is left out
// (the test then finds no lines for it and says so).
struct golden_cartridge {
   const char *scene;
   const char *path;
   int frames;
};

inline const golden_cartridge golden_cartridges[] = {
   {"spritecans", "spritecans-2011/spritecans.nes", 300},
   {"nes15", "nes15-1.0.0/nes15-NTSC.nes", 120},
   {"official_only", "instr_test-v5/official_only.nes", 600},
   {"sprite_hit_basics", "sprite_hit_tests_2005.10.05/01.basics.nes", 120},
   {"sprite_hit_left_clip", "sprite_hit_tests_2005.10.05/05.left_clip.nes", 120},
   {"sprite_hit_right_edge", "sprite_hit_tests_2005.10.05/06.right_edge.nes", 120},
   {"240pee", "240pee/240pee.nes", 180},
};

inline void golden_rom_scenes(const golden_sink &sink)
{
   // The sound unit runs as in the program (its sample fetches take
   // processor cycles); nothing is played.
   papu_init();
   for (const golden_cartridge &c : golden_cartridges) {
      const std::string path = test_shared_rom(c.path);
      if (path.empty())
         continue;
      if (rom_load(path.c_str(), &global_rom) != 0)
         continue;
      rom_is_loaded = 1;
      machine_type = MACHINE_TYPE_NTSC;
      // Each cartridge starts from what a fresh program holds: the memories
      // that power-on leaves alone are zero, the dot counter starts at 0.
      cpu_state = cpu_context();
      std::memset(ppu_oam, 0, sizeof ppu_oam);
      std::memset(ppu_palette, 0, sizeof ppu_palette);
      std::memset(ppu_name_table_ram, 0, sizeof ppu_name_table_ram);
      std::memset(ppu_pattern_ram, 0, sizeof ppu_pattern_ram);
      papu_reset();
      if (machine_init() != 0)
         continue;
      test_frame_buffer frame;
      BITMAP *base = frame.whole();
      machine_render_frame = 1;
      uint32_t crc = 0;
      for (int f = 1; f <= c.frames; f++) {
         machine_emulate_frame();
         crc = golden_crc_bitmap(crc, base);
         if (f % 30 == 0)
            sink(c.scene, f, crc);
      }
      rom_free(&global_rom);
      rom_is_loaded = 0;
   }
   papu_exit();
}

// ---------------------------------------------------------------- presentation

struct golden_screen {
   const char *scene;
   int blitter, width, height, stretch_width, stretch_height;
};

inline const golden_screen golden_screens[] = {
   {"stretched_2x", BLITTER_STRETCHED, 640, 480, 512, 480},
   {"stretched_2x_fits", BLITTER_STRETCHED, 512, 480, 512, 480},
   {"stretched_2x_clipped", BLITTER_STRETCHED, 320, 240, 512, 480},
   {"stretched_2x_taller_screen", BLITTER_STRETCHED, 800, 600, 512, 480},
   {"stretched_3x", BLITTER_STRETCHED, 800, 720, 768, 720},
   {"stretched_odd", BLITTER_STRETCHED, 640, 480, 600, 450},
   {"stretched_1x", BLITTER_STRETCHED, 320, 240, 256, 240},
   {"normal", BLITTER_NORMAL, 640, 480, 512, 480},
   {"normal_small", BLITTER_NORMAL, 256, 224, 512, 480},
   {"2xscl", BLITTER_2XSCL, 640, 480, 512, 480},
   {"hq2x", BLITTER_HQ2X, 640, 480, 512, 480},
   {"ntsc", BLITTER_NTSC, 640, 480, 512, 480},
   {"hq3x_notice", BLITTER_HQ3X, 640, 480, 512, 480},
};

inline const int golden_depths[] = {8, 15, 16, 24, 32};

// A picture that uses every NES colour, moved by `shift`.
inline void golden_picture(BITMAP *frame, int shift)
{
   for (int y = 0; y < frame->h; y++)
      for (int x = 0; x < frame->w; x++)
         frame->line[y][x] = (uint8_t)(1 + (x * 7 + y * 3 + shift) % 64);
}

// The frames of a presentation scene, in order; each is set up and then
// shown with video_blit on the same target.
inline void golden_present_step(int step, BITMAP *target)
{
   BITMAP *frame = video_buffer;
   switch (step) {
   case 0: golden_picture(frame, 0); break;
   case 1: break; // the same frame again
   case 2:
      for (int y = 100; y < 110; y++)
         std::memset(frame->line[y] + 40, 17, 60);
      break;
   case 3:
      cpu_current = &cpu_state;
      cpu_state.pc = 0xC123;
      video_display_status = 1;
      video_fps = 59;
      core_hertz = 60;
      audio_fps = 58;
      break;
   case 4: video_display_status = 0; break;
   case 5:
      video_message("Golden message %d", 1);
      video_message("A second message, long enough to need more than one row of text on a small "
                    "screen so that it wraps at the words");
      video_message_time = 3000;
      break;
   case 6: video_message_time = 0; break;
   case 7:
      input_mode |= INPUT_MODE_CHAT;
      std::strcpy(chat_text, "hello there");
      chat_scroll = 0;
      break;
   case 8: input_mode &= ~INPUT_MODE_CHAT; break;
   case 9: video_set_filter_list(VIDEO_FILTER_SCANLINES_50); break;
   case 10: break; // scanlines again over an unchanged frame
   case 11: golden_picture(frame, 5); video_set_filter_list(VIDEO_FILTER_SCANLINES_25); break;
   case 12: video_filter_list = VIDEO_FILTER_SCANLINES_100; break;
   case 13: video_set_filter_list(0); break;
   case 14:
      input_enable_zapper = 1;
      input_zapper_x = 3;
      input_zapper_y = 120;
      break;
   case 15:
      input_enable_zapper = 0;
      video_edge_clipping = VIDEO_EDGE_CLIP_HORIZONTAL | VIDEO_EDGE_CLIP_VERTICAL;
      break;
   case 16:
      video_edge_clipping = 0;
      golden_picture(frame, 9);
      video_brightness = 30;
      video_set_palette(nullptr);
      break;
   case 17:
      // The menu interface draws on the target and shows the game under it.
      gui_active = 1;
      clear_to_color(target, 3);
      break;
   case 18:
      // It closes: its drawing is still on the target.
      rectfill(target, 10, 10, target->w / 2, target->h / 2, 5);
      gui_active = 0;
      break;
   case 19: golden_picture(frame, 33); break;
   case 20: frame->line[239][255] = 2; break;
   case 21: video_set_blitter(video_blitter_id); break; // selection clears the buffer
   case 22: golden_picture(frame, 1); break;
   }
}

enum { GOLDEN_PRESENT_STEPS = 23 };

inline void golden_present_scenes(const golden_sink &sink)
{
   for (const golden_screen &s : golden_screens)
      for (int depth : golden_depths) {
         video_stretch_width = s.stretch_width;
         video_stretch_height = s.stretch_height;
         VideoScreen video(depth, s.width, s.height, s.blitter);
         if (!video.ok)
            continue;
         std::memset(video_message_history, 0, sizeof video_message_history);
         rom_is_loaded = 1;
         BITMAP *target = create_bitmap(s.width, s.height);
         clear_to_color(target, 1);

         const std::string scene = std::string(s.scene) + "_" + std::to_string(depth);
         for (int step = 0; step < GOLDEN_PRESENT_STEPS; step++) {
            golden_present_step(step, target);
            video_blit(target);
            sink(scene, step, golden_crc_bitmap(0, target));
         }

         destroy_bitmap(target);
         input_mode &= ~INPUT_MODE_CHAT;
         input_enable_zapper = 0;
      }
   set_color_depth(8);
}

inline void golden_all_scenes(const golden_sink &sink)
{
   golden_ppu_scenes(sink);
   golden_rom_scenes(sink);
   golden_present_scenes(sink);
}
