// A powered-on PPU with pattern RAM, vertical mirroring and its own frame
// buffer (a 272 x 272 base with the 256 x 240 picture at (8, 16)).
#pragma once

#include <allegro.h>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "core/cpu.h"
#include "core/machine.h"
#include "core/ppu.h"
#include "mmc/mmc.h"
#include "video/video.h"

// Gives each test a PPU in a known state and a picture of its own by swapping the global
// video_buffer for a sub-bitmap of base, which TearDown swaps back. Tests reach PPU memory through
// poke, which goes through the same $2006 and $2007 writes as a program and so depends on
// set_address.
class PpuFixture : public testing::Test {
protected:
   BITMAP *base = nullptr;
   BITMAP *saved_buffer = nullptr;

   void SetUp() override
   {
      saved_buffer = video_buffer;
      base = create_bitmap_ex(8, 272, 272);
      ASSERT_NE(base, nullptr);
      clear_to_color(base, 0);
      video_buffer = create_sub_bitmap(base, 8, 16, 256, 240);
      ASSERT_NE(video_buffer, nullptr);

      mmc_chr_latch_hook = nullptr;
      ppu_background_layer = ppu_sprites_layer_a = ppu_sprites_layer_b = 1;
      std::memset(ppu_palette, 0, sizeof ppu_palette);
      ppu_set_mirroring(PPU_MIRRORING_VERTICAL);
      ppu_set_chr_ram();
      ppu_init();
      ppu_palette_mask = 0x3F;
      current_scanline = 0;
   }

   void TearDown() override
   {
      mmc_chr_latch_hook = nullptr;
      ppu_background_layer = ppu_sprites_layer_a = ppu_sprites_layer_b = 1;
      // The sub-bitmap shares the memory of base, so it goes first.
      destroy_bitmap(video_buffer);
      destroy_bitmap(base);
      video_buffer = saved_buffer;
   }

   // Points $2006 at an address.
   static void set_address(int address)
   {
      // The status read resets the write toggle, so the next $2006 write counts as the high byte.
      ppu_read(0x2002);
      ppu_write(0x2006, address >> 8);
      ppu_write(0x2006, address & 0xFF);
   }

   static void poke(int address, int value)
   {
      set_address(address);
      ppu_write(0x2007, value);
   }
};
