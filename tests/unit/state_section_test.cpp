// Each of the five sections of a machine state applies nothing from a chunk
// that ends inside it and reports the failure, while the whole chunk loads.
// What a section holds is read back through its own save (with the sound
// unit's queued register writes applied first).
#include <fstream>
#include <iterator>
#include <vector>

#include "board_fixture.h"
#include "core/cpu.h"
#include "core/input.h"
#include "core/ppu.h"
#include "mmc/mmc5.h"
#include "sound/apu.h"
#include "sound/papu.h"

namespace {

// Gives a section one of two different states (seed 1 or 2).
typedef void (*section_setter)(int seed);

// The fields are set directly, without running an instruction. The two flag bytes are complements,
// 0xC3 against 0x3C, so every bit of the byte differs between the seeds.
void set_cpu(int seed)
{
   cpu_context &c = cpu_state;
   c.pc = (uint16_t)(0x8000 + seed);
   c.a = (uint8_t)(seed * 3);
   c.x = (uint8_t)(seed * 5);
   c.y = (uint8_t)(seed * 7);
   c.s = (uint8_t)(0xF0 + seed);
   cpu_unpack_flags(&c, seed == 1 ? 0xC3 : 0x3C);
   c.cycle_counter = c.cycle_target = 1000u * (unsigned)seed;
   c.irq_lines = (uint32_t)seed;
   c.halted = 0;
   std::memset(cpu_memory, seed, 2048);
   std::memset(cpu_work_ram, seed + 1, sizeof cpu_work_ram);
}

void set_ppu(int seed)
{
   // Register writes come first, so whatever they change among the fields below is overwritten by
   // the direct assignments. ppu_address ends as 0x1234 for seed 1 and 0x2468 for seed 2.
   ppu_write(0x2000, seed == 1 ? 0x90 : 0x0C);
   ppu_write(0x2001, seed == 1 ? 0x1E : 0x00);
   ppu_set_mirroring(seed == 1 ? PPU_MIRRORING_VERTICAL : PPU_MIRRORING_HORIZONTAL);
   ppu_write(0x2003, seed * 4);
   ppu_address = 0x1234 * seed;
   ppu_read_buffer = (uint8_t)(seed * 9);
   ppu_write_toggle = seed & 1;
   ppu_temp_address = 0x0321 * seed;
   ppu_fine_x = seed + 2;
   ppu_vblank = seed & 1;
   ppu_sprite_0_hit = seed == 1 ? 0x40 : 0;
   ppu_sprite_0_pending = seed * 10;
   std::memset(ppu_palette, seed, sizeof ppu_palette);
   std::memset(ppu_oam, seed * 3, sizeof ppu_oam);
   std::memset(ppu_name_table_ram, seed * 5, sizeof ppu_name_table_ram);
   std::memset(ppu_pattern_ram, seed * 7, sizeof ppu_pattern_ram);
}

void set_papu(int seed)
{
   // Needs papu_core, so it can run only after SetUp. The cast keeps the low byte: register 0x4003
   // gets 0x14 for seed 1 and 0x25 for seed 2.
   for (int address = 0x4000; address <= 0x400F; address++)
      apu_apply_register((uint16_t)address, (uint8_t)(seed * 0x11 + address));
   apu_dmc &dmc = papu_core->dmc;
   dmc.control = seed * 2;
   dmc.delta = seed * 9;
   dmc.address_register = seed * 4;
   dmc.length_register = seed * 6;
   papu_core->exsound_chips = seed - 1;
}

// The MMC5 board: its registers, work RAM and ExRAM.
void set_mmc(int seed)
{
   cpu_write(0x5100, (uint8_t)(seed + 1));
   // Bit 7 is set for both seeds and the lower bits tell them apart: 0x5113 receives 0x96 for seed
   // 1 and 0x99 for seed 2.
   for (int address = 0x5113; address <= 0x5117; address++)
      cpu_write((uint16_t)address, (uint8_t)(0x80 | (seed * 3 + address)));
   cpu_write(0x5203, (uint8_t)(seed * 20));
   std::memset(mmc5_work_ram, seed * 11, sizeof mmc5_work_ram);
   std::memset(mmc5_exram, seed * 13, sizeof mmc5_exram);
}

void set_input(int seed)
{
   input_strobe = seed & 1;
   input_port_1_position = seed + 2;
   input_port_2_position = seed + 4;
}

struct section_case {
   const char *name;
   bool (*save)(PACKFILE *file, int version);
   bool (*load)(PACKFILE *file, int version);
   section_setter set;
   int board, chr_banks; // the cartridge the section runs on (0 banks: pattern RAM)
};

// WithParamInterface adds the parameter to a fixture that already has its own test base;
// TestWithParam would bring in a second one.
class StateSection : public BoardTest, public ::testing::WithParamInterface<section_case> {
protected:
   void SetUp() override
   {
      const section_case &c = GetParam();
      ASSERT_EQ(start(c.board, 8, c.chr_banks), 0);
      ppu_build_decode_tables();
      // Created for every section, not just the sound one, because held() drains this context's
      // queue whichever section is under test.
      papu_core = apu_new(48000, 60.0f, 16);
      ASSERT_NE(papu_core, nullptr);
   }
   void TearDown() override
   {
      apu_delete(&papu_core);
      BoardTest::TearDown();
   }

   // The section's chunk as its save writes it: the two sizes, then the data.
   std::vector<uint8_t> held(void)
   {
      apu_context *context = papu_core;
      while (context->write_tail != context->write_head) {
         const apu_queued_write &entry = context->write_queue[context->write_tail];
         // The mask wraps the index at the end of the ring. The entry stays readable after the
         // tail moves on, since it refers to the array slot itself.
         context->write_tail = (context->write_tail + 1) & APU_QUEUE_MASK;
         apu_apply_register((uint16_t)entry.register_address, (uint8_t)entry.register_value);
      }
      PACKFILE *file = pack_fopen(state_path().c_str(), F_WRITE);
      EXPECT_NE(file, nullptr);
      EXPECT_TRUE(GetParam().save(file, 0x100));
      // Closing flushes Allegro's buffered output, so it has to come before the file is read back.
      pack_fclose(file);
      std::ifstream in(state_path(), std::ios::binary);
      return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
   }

   bool load(const std::vector<uint8_t> &chunk)
   {
      // The temporary stream is destroyed at the end of this statement, which closes the file
      // before pack_fopen reads it. Truncation keeps the tail of a longer earlier chunk out of a
      // shorter one.
      std::ofstream(state_path(), std::ios::binary | std::ios::trunc)
         .write((const char *)chunk.data(), (std::streamsize)chunk.size());
      PACKFILE *file = pack_fopen(state_path().c_str(), F_READ);
      EXPECT_NE(file, nullptr);
      bool loaded = GetParam().load(file, 0x100);
      pack_fclose(file);
      return loaded;
   }
};

// The chunk with only its first `length` bytes of data, framed as a whole
// chunk of that length.
std::vector<uint8_t> cut_chunk(const std::vector<uint8_t> &chunk, size_t length)
{
   std::vector<uint8_t> cut(chunk.begin(), chunk.begin() + 8 + (long)length);
   // Both sizes are stored high byte first and must agree with the shortened data. A length of 300
   // (0x12C) becomes 00 00 01 2C in bytes 0-3 and again in bytes 4-7.
   for (int size = 0; size < 2; size++)
      for (int i = 0; i < 4; i++)
         cut[4 * size + i] = (uint8_t)(length >> (24 - 8 * i));
   return cut;
}

TEST_P(StateSection, ChunkCutInsideItChangesNothing)
{
   const section_case &c = GetParam();
   c.set(1);
   const std::vector<uint8_t> saved = held();
   // More than 9 bytes means at least two of data after the 8-byte header, so even the one-byte
   // cut leaves something out.
   ASSERT_GT(saved.size(), 9u);
   const size_t length = saved.size() - 8;
   c.set(2);
   const std::vector<uint8_t> other = held();
   // If both seeds saved alike, a partly applied chunk could not be noticed.
   ASSERT_NE(saved, other);

   // For 100 bytes of data the cuts fall after 1, 50 and 99. State 2 is not set again between
   // them, as each failed load must leave it in place.
   for (size_t cut : {(size_t)1, length / 2, length - 1}) {
      EXPECT_FALSE(load(cut_chunk(saved, cut))) << "cut after " << cut << " of " << length << " bytes";
      EXPECT_TRUE(held() == other) << "something was applied from the chunk cut after " << cut << " bytes";
   }
   // The uncut chunk must load and bring back state 1, which shows that the refusals above come
   // from the cuts.
   EXPECT_TRUE(load(saved));
   EXPECT_TRUE(held() == saved);
}

// The MMC case needs board 5 because set_mmc writes MMC5 registers and memories. The name field
// becomes the end of the test's name, so it must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
   Sections, StateSection,
   ::testing::Values(section_case{"CPU", cpu_save_state, cpu_load_state, set_cpu, 0, 1},
                     section_case{"PPU", ppu_save_state, ppu_load_state, set_ppu, 2, 0},
                     section_case{"PAPU", papu_save_state, papu_load_state, set_papu, 0, 1},
                     section_case{"MMC", mmc_save_state, mmc_load_state, set_mmc, 5, 8},
                     section_case{"CTRL", input_save_state, input_load_state, set_input, 0, 1}),
   [](const ::testing::TestParamInfo<section_case> &info) { return std::string(info.param.name); });

} // namespace
