// The memory map, cheat patches, power-on and reset, the cycle operations,
// the state section and the dot counter's wrap.
#include <gtest/gtest.h>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "core/crc.h"
#include "core/rom.h"
#include "cpu_fixture.h"
#include "test_support.h"
#include "mmc/mmc.h"

namespace {

class CpuMap : public CpuMachine {};

TEST_F(CpuMap, ConsoleRamMirrorsAndUnmappedPagesReadZero)
{
   cpu_build_memory_map();
   // RAM is 2 KB and appears four times below $2000, so $0800 lands on offset $0800 & $07FF = 0
   // and shows up in all four mirrors.
   cpu_write(0x0800, 0x5C);
   for (uint16_t mirror : {0x0000, 0x0800, 0x1000, 0x1800})
      EXPECT_EQ(cpu_read(mirror), 0x5C) << std::hex << mirror;
   EXPECT_EQ(cpu_memory[0], 0x5C);

   // Each address is written before it is read, so a zero shows that the write was dropped as well
   // as that nothing is mapped there.
   for (uint16_t address : {0x4018, 0x4100, 0x47FF, 0x4800, 0x5000, 0x5FFF, 0x8000, 0xFFFF}) {
      cpu_write(address, 0x99);
      EXPECT_EQ(cpu_read(address), 0) << std::hex << address;
   }

   cpu_write(0x6000, 0x11);
   cpu_write(0x7FFF, 0x22);
   EXPECT_EQ(cpu_work_ram[0], 0x11);
   EXPECT_EQ(cpu_work_ram[0x1FFF], 0x22);
   EXPECT_EQ(cpu_read(0x7FFF), 0x22);
}

TEST_F(CpuMap, ResetLoadsTheVectorAndTheDocumentedRegisters)
{
   set_vector(0xFFFC, 0xC123);
   cpu_state.a = cpu_state.x = cpu_state.y = 0x55;
   cpu_state.s = 0x10;
   cpu_state.halted = 1;
   cpu_state.irq_lines = 7;
   // The dot counter must survive a reset while the target is pulled to it: 1234 and 99 become
   // 1234 and 1234, leaving no cycles owed from before.
   cpu_state.cycle_counter = 1234;
   cpu_state.cycle_target = 99;
   cpu_reset();
   EXPECT_EQ(cpu_state.pc, 0xC123);
   EXPECT_EQ(cpu_state.a | cpu_state.x | cpu_state.y, 0);
   EXPECT_EQ(cpu_state.s, 0xFF);
   // 0x36 is 0x20 | 0x10 | 0x04 | 0x02: the fixed bit, the break bit asked for by the true
   // argument, interrupt disable and zero.
   EXPECT_EQ(cpu_pack_flags(&cpu_state, true), 0x36);
   EXPECT_EQ(cpu_state.halted, 0);
   EXPECT_EQ(cpu_state.irq_lines, 0u);
   EXPECT_EQ(cpu_state.cycle_counter, 1234u);
   EXPECT_EQ(cpu_state.cycle_target, 1234u);
   EXPECT_EQ(cpu_current, &cpu_state);
   // The table counts in dots, three to a processor cycle, so the 7 cycles of opcode $00 are
   // stored as 21.
   EXPECT_EQ(cpu_cycle_table[0x00], 21);
   EXPECT_EQ(cpu_cycle_table[0xFF], 21);
}

TEST_F(CpuMap, PowerOnCopiesTheTrainerAndTheMapChecksumsTheCartridge)
{
   // The header is put back at the end because it is pointed at vectors local to this test. The
   // checks in between are all EXPECT: a failing ASSERT would return early and leave global_rom
   // with dangling pointers.
   const rom saved = global_rom;
   std::vector<uint8_t> trainer(512), prg(2 * 16384);
   for (size_t i = 0; i < trainer.size(); i++)
      trainer[i] = uint8_t(i * 7);
   // Mixing in the high byte makes the 256-byte blocks differ: offset 0 holds 0, offset $100 holds
   // 1. A checksum over the wrong range would not match by repetition.
   for (size_t i = 0; i < prg.size(); i++)
      prg[i] = uint8_t(i ^ (i >> 8));
   // Bit 2 of this header byte announces a 512-byte trainer, which belongs at $7000, offset $1000
   // of the work RAM.
   global_rom.header_flags_6 = 0x04;
   global_rom.trainer_data = trainer.data();
   global_rom.prg_data = prg.data();
   global_rom.prg_bank_count = 2;
   global_rom.has_battery = 0;

   cpu_build_memory_map();
   // Both RAMs are dirtied first, so the zeros found later must come from cpu_init.
   cpu_work_ram[5] = 0xAA;
   cpu_memory[0x700] = 0xBB;
   cpu_init();
   EXPECT_EQ(cpu_work_ram[5], 0);
   EXPECT_EQ(cpu_memory[0x700], 0);
   EXPECT_EQ(0, std::memcmp(cpu_work_ram + 0x1000, trainer.data(), 512));
   EXPECT_EQ(cpu_read(0x7000), trainer[0]);
   EXPECT_EQ(cpu_read(0x71FF), trainer[511]);
   EXPECT_EQ(global_rom.trainer_checksum, uint32_t(crc32(0, trainer.data(), 512)));
   EXPECT_EQ(global_rom.prg_checksum, uint32_t(crc32(0, prg.data(), uInt(prg.size()))));

   global_rom.header_flags_6 = 0;
   cpu_build_memory_map();
   cpu_init();
   EXPECT_EQ(global_rom.trainer_checksum, 0u);
   EXPECT_EQ(cpu_work_ram[0x1000], 0);
   global_rom = saved;
}

// ---------------------------------------------------------------- patches

class CpuPatches : public CpuMachine {
protected:
   // Appends to the table without arming. The slot is reset first so that no armed state is left
   // over from earlier use, and the caller must re-arm the page or map it again before the patch
   // can act.
   static void add_patch(uint16_t address, uint8_t value, uint8_t match, bool enabled = true)
   {
      cpu_patch &p = cpu_patches[cpu_patch_count++];
      p = cpu_patch();
      p.address = address;
      p.value = value;
      p.match_value = match;
      p.enabled = enabled;
   }
};

TEST_F(CpuPatches, ArmOnlyWhenTheByteMatchesAndFollowBankSwitches)
{
   // Each bank fills one 2 KB page. $8123 is offset $123 of page $8000 >> 11 = 16, and the two
   // banks differ there, so only bank B satisfies the match value 0x20.
   static uint8_t bank_a[0x800], bank_b[0x800];
   bank_a[0x123] = 0x10;
   bank_b[0x123] = 0x20;
   add_patch(0x8123, 0x99, 0x20);

   // Page 16 shows bank A: no match, nothing changes.
   cpu_read_pages[16] = cpu_bias_pointer(bank_a, 0x8000);
   // Changing the page pointer by hand does not evaluate the patches, so the re-arm has to follow
   // the switch.
   cpu_patch_rearm(0x8000);
   EXPECT_EQ(cpu_patches[0].active, 0);
   EXPECT_EQ(cpu_read(0x8123), 0x10);

   // Bank B brings in the matching byte: every read sees the value.
   cpu_read_pages[16] = cpu_bias_pointer(bank_b, 0x8000);
   cpu_patch_rearm(0x8000);
   EXPECT_EQ(cpu_patches[0].active, 1);
   EXPECT_EQ(cpu_read(0x8123), 0x99);
   EXPECT_EQ(cpu_read(0x8123), 0x99);
   // The delta belongs to a single address; the neighbour still reads its own zero.
   EXPECT_EQ(cpu_read(0x8124), 0);

   // Back to bank A: disarmed, the delta is gone.
   cpu_read_pages[16] = cpu_bias_pointer(bank_a, 0x8000);
   cpu_patch_rearm(0x8000);
   EXPECT_EQ(cpu_patches[0].active, 0);
   EXPECT_EQ(cpu_patch_delta[0x8123], 0);
   EXPECT_EQ(cpu_read(0x8123), 0x10);

   // A re-arm of another page leaves it alone.
   cpu_read_pages[16] = cpu_bias_pointer(bank_b, 0x8000);
   // $8800 is page 17. The patch on page 16 stays disarmed even though the matching byte is now
   // visible there.
   cpu_patch_rearm(0x8800);
   EXPECT_EQ(cpu_patches[0].active, 0);
}

TEST_F(CpuPatches, ChangedRamByteReadsWithTheDeltaAndZeroPageBypassesIt)
{
   cpu_memory[0x10] = 0x05;
   cpu_work_ram[0x10] = 0x03;
   add_patch(0x0010, 0x09, 0x05);
   add_patch(0x6010, 0x04, 0x03);
   add_patch(0x6020, 0x77, 0x00, false);
   // Page 0 is re-armed explicitly, while mapping the work RAM re-arms its own pages. The third
   // patch matches the zero at $6020 but is disabled, so it stays out.
   cpu_patch_rearm(0x0000);
   cpu_map_work_ram();
   EXPECT_EQ(cpu_patches[0].active, 1);
   EXPECT_EQ(cpu_patches[1].active, 1);
   EXPECT_EQ(cpu_patches[2].active, 0);
   EXPECT_EQ(cpu_read(0x6020), 0);

   EXPECT_EQ(cpu_read(0x6010), 0x04);
   // An armed patch adds a difference instead of returning a fixed value. Here it is 0x04 - 0x03 =
   // 1, so a stored 0x10 reads back as 0x11.
   cpu_write(0x6010, 0x10);
   EXPECT_EQ(cpu_read(0x6010), 0x11);

   // LDA $10 reads the RAM byte; LDA $0010 goes through the map.
   poke(0x8000, {0xA5, 0x10, 0xAD, 0x10, 0x00});
   // The zero page form gives the stored 5; the absolute form adds the delta 0x09 - 0x05 = 4 and
   // gives 9.
   at(0x8000);
   step();
   EXPECT_EQ(cpu_state.a, 0x05);
   step();
   EXPECT_EQ(cpu_state.a, 0x09);
}

TEST_F(CpuPatches, DisabledPatchKeepsItsArmedStateAndTheMapBuildClearsDeltas)
{
   cpu_work_ram[0x30] = 0x01;
   add_patch(0x6030, 0x02, 0x01);
   cpu_map_work_ram();
   ASSERT_EQ(cpu_patches[0].active, 1);

   // Switched off by the user: re-arming does not touch it.
   cpu_patches[0].enabled = 0;
   // The delta of 1 from the first arming is still applied, so the new byte 0x50 reads as 0x51.
   cpu_work_ram[0x30] = 0x50;
   cpu_map_work_ram();
   EXPECT_EQ(cpu_patches[0].active, 1);
   EXPECT_EQ(cpu_read(0x6030), 0x51);

   // A machine start clears every delta before the pages are mapped.
   cpu_build_memory_map();
   EXPECT_EQ(cpu_read(0x6030), 0x50);

   // A count beyond the table is not walked past its end.
   cpu_patch_count = 99;
   // The count is put back to 1 straight after, so that later code sees the real number of
   // entries.
   cpu_map_work_ram();
   cpu_patch_count = 1;
}

// The interpreter reads pages without an armed patch directly; arming and
// disarming at run time, and a bank switch made by a write in the middle of
// a run, take effect on the very next read.
uint8_t *cpu_test_bank;

// Write handler that runs in the middle of cpu_run. Bit 0 of the stored value picks one of two 2
// KB banks for $C000, and going through cpu_map_read_window, not the page pointer, gets the
// patches there evaluated again. cpu_test_bank must be set before the first store.
void cpu_test_switch_bank(uint16_t, uint8_t value)
{
   cpu_map_read_window(0xC000, 0x800, cpu_test_bank + (value & 1) * 0x800, cpu_read_mapped);
}

TEST_F(CpuPatches, InterpreterSeesPatchesArmedAndDisarmedWhileItRuns)
{
   // LDA $9000, LDA $9000, LDA $9000 (code and data on one page).
   poke(0x8000, {0xAD, 0x00, 0x90, 0xAD, 0x00, 0x90, 0xAD, 0x00, 0x90});
   poke(0x9000, {0x21});
   add_patch(0x9000, 0x77, 0x21);
   // A non-null entry lets the interpreter fetch from that page without looking at deltas. Arming
   // must therefore null the entry, and disarming must put the page pointer back.
   ASSERT_NE(cpu_direct_read_pages[0x9000 >> 11], nullptr) << "nothing armed yet";

   at(0x8000);
   step();
   EXPECT_EQ(cpu_state.a, 0x21);
   ASSERT_TRUE(cpu_patch_arm(0));
   EXPECT_EQ(cpu_direct_read_pages[0x9000 >> 11], nullptr);
   EXPECT_NE(cpu_direct_read_pages[0x8000 >> 11], nullptr) << "other pages stay direct";
   step();
   EXPECT_EQ(cpu_state.a, 0x77);
   cpu_patch_disarm(0);
   step();
   EXPECT_EQ(cpu_state.a, 0x21);
   EXPECT_EQ(cpu_direct_read_pages[0x9000 >> 11], cpu_read_pages[0x9000 >> 11]);
}

TEST_F(CpuPatches, ArmingNeedsTheMatchingByte)
{
   poke(0x9000, {0x21});
   add_patch(0x9000, 0x77, 0x22);
   EXPECT_FALSE(cpu_patch_arm(0));
   EXPECT_EQ(cpu_patches[0].active, 0);
   EXPECT_EQ(cpu_read(0x9000), 0x21);
}

TEST_F(CpuPatches, BankSwitchInTheMiddleOfARunRearmsForTheNextRead)
{
   static uint8_t banks[0x1000];
   banks[0x010] = 0x10;         // bank 0 at $C010
   banks[0x800 + 0x010] = 0x20; // bank 1 at $C010
   cpu_test_bank = banks;
   cpu_map_read_window(0xC000, 0x800, banks, cpu_read_mapped);
   // Stores to the page at $5000 have no memory behind them and go to the bank switch handler.
   cpu_map_write_window(0x5000, CPU_PAGE_SIZE, nullptr, cpu_test_switch_bank);
   add_patch(0xC010, 0x99, 0x20);
   cpu_patch_rearm(0xC000);
   ASSERT_EQ(cpu_patches[0].active, 0);

   // LDA $C010; STA $5000 (A = 1 selects bank 1); LDA $C010; LDA #0;
   // STA $5000; LDA $C010, all in one run.
   poke(0x8000, {0xAD, 0x10, 0xC0, 0xA9, 0x01, 0x8D, 0x00, 0x50, 0xAD, 0x10, 0xC0, 0x85, 0x00,
                 0xA9, 0x00, 0x8D, 0x00, 0x50, 0xAD, 0x10, 0xC0});
   at(0x8000);
   // The eight instructions take 27 cycles, or 81 dots, and the target is 80. The last LDA starts
   // below the target and ends past it, so the run covers it and does not start a ninth.
   cpu_state.cycle_target = cpu_state.cycle_counter + 3 * (4 + 2 + 4 + 4 + 3 + 2 + 4 + 4) - 1;
   cpu_run(&cpu_state);
   // The program parks its second read at $00 because the third read overwrites A.
   EXPECT_EQ(cpu_memory[0x00], 0x99) << "bank 1 brought the match: the patch applied at once";
   EXPECT_EQ(cpu_state.a, 0x10) << "bank 0 again: the patch is gone";
   EXPECT_EQ(cpu_patches[0].active, 0);
}

// ---------------------------------------------------------------- cycles

TEST_F(CpuMap, CycleOperations)
{
   cpu_state.cycle_target = 1000;
   cpu_mark_line_start();
   // 20 dots past the mark at 1000 are 20 / 3 = 6 whole cycles; the remainder is dropped. A
   // counter before the mark gives 0, not a negative count.
   cpu_state.cycle_counter = 1000 + 20;
   EXPECT_EQ(cpu_cycles_into_line(), 6);
   cpu_state.cycle_counter = 1000 - 2;
   EXPECT_EQ(cpu_cycles_into_line(), 0);

   cpu_state.cycle_counter = 3000;
   cpu_state.cycle_target = 3100;
   const int before = cpu_get_cycles(0);
   cpu_state.cycle_counter += 30;
   EXPECT_EQ(cpu_get_cycles(0) - before, 10);
   // With 1 the call returns the count so far and then rebases: the counter goes from 3030 to 0
   // and the target from 3100 to 70, which keeps the 70 dots between them.
   const int rebased = cpu_get_cycles(1);
   EXPECT_EQ(rebased - before, 10);
   EXPECT_EQ(cpu_state.cycle_counter, 0u);
   EXPECT_EQ(cpu_state.cycle_target, 70u);
   EXPECT_EQ(cpu_get_cycles(0), 0);
}

TEST_F(CpuMap, CycleCountStaysContinuousAcrossTheDotCounterWrap)
{
   // Sixteen dots before the wrap, so the sixth step of 3 crosses it. 2^32 is not a multiple of 3,
   // so dividing the raw counter would break the sequence there; each step must still count as
   // exactly one cycle.
   cpu_state.cycle_counter = 0xFFFFFFF0u;
   const int before = cpu_get_cycles(0);
   std::vector<int> steps;
   int last = before;
   for (int i = 0; i < 20; i++) {
      cpu_state.cycle_counter += 3;
      const int now = cpu_get_cycles(0);
      steps.push_back(now - last);
      last = now;
   }
   EXPECT_EQ(steps, std::vector<int>(20, 1));
   EXPECT_EQ(last - before, 20);
}

// ---------------------------------------------------------------- state

class CpuState : public CpuMachine {
protected:
   // Declared ahead of path, which binds to a member of it, as members are initialised in
   // declaration order.
   test_temp_file file;
   const std::string &path = file.path;

   // The file is closed before returning, so the data is on disk when load or file_bytes opens it
   // again.
   bool save()
   {
      PACKFILE *file = pack_fopen(path.c_str(), "w");
      if (!file)
         return false;
      bool ok = cpu_save_state(file, 0x100);
      pack_fclose(file);
      return ok;
   }

   bool load()
   {
      PACKFILE *file = pack_fopen(path.c_str(), "r");
      if (!file)
         return false;
      bool ok = cpu_load_state(file, 0x100);
      pack_fclose(file);
      return ok;
   }

   // Reads through a plain stream instead of the packfile layer, so the chunk framing is part of
   // the result.
   std::vector<uint8_t> file_bytes()
   {
      std::ifstream in(path, std::ios::binary);
      return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
   }
};

TEST_F(CpuState, RoundTripIsByteExact)
{
   cpu_context &c = cpu_state;
   c.pc = 0xBEEF;
   c.a = 1;
   c.x = 2;
   c.y = 3;
   c.s = 0xF0;
   // Flags are held loosely: bit 7 of n_value is N, a zero z_value means Z is set, and any nonzero
   // v_flag or c_flag counts as set.
   c.n_value = 0x80;
   c.v_flag = 0x80;  // nonzero, not 0x40
   c.d_flag = 0;
   c.i_flag = 0;
   c.z_value = 0;
   c.c_flag = 0x80;
   c.cycle_counter = 0xFFFFFF00u;
   c.cycle_target = 0xFFFFFF40u;
   c.irq_lines = 0x80000009u;
   c.halted = 1;
   for (int i = 0; i < 2048; i++)
      cpu_memory[i] = uint8_t(i * 3);
   for (int i = 0; i < 8192; i++)
      cpu_work_ram[i] = uint8_t(i * 5 + 1);
   ASSERT_TRUE(save());

   // Allegro's chunk framing (two 32-bit sizes), then the 10,260 bytes.
   std::vector<uint8_t> bytes = file_bytes();
   // 10260 is 20 bytes of registers and counters, 2048 of RAM and 8192 of work RAM. Multi-byte
   // fields are stored low byte first: pc at 0, cycle_target at 7, cycle_counter at 11, irq_lines
   // at 15.
   ASSERT_EQ(bytes.size(), 8u + 10260u);
   const uint8_t *d = bytes.data() + 8;
   EXPECT_EQ(d[0], 0xEF);
   EXPECT_EQ(d[1], 0xBE);
   EXPECT_EQ(d[2], 1);
   EXPECT_EQ(d[5], 0xF0);
   EXPECT_EQ(d[6], 0x80 | 0x40 | 0x20 | 0x10 | 0x02 | 0x01);
   EXPECT_EQ(d[7], 0x40);
   EXPECT_EQ(d[10], 0xFF);
   EXPECT_EQ(d[11], 0x00);
   EXPECT_EQ(d[15], 0x09);
   EXPECT_EQ(d[18], 0x80);
   EXPECT_EQ(d[19], 1);
   // RAM starts at 20 and work RAM at 20 + 2048 = 2068. The samples are 100 * 3 = 300, cut to a
   // byte, and 7 * 5 + 1 = 36.
   EXPECT_EQ(d[20 + 100], uint8_t(300));
   EXPECT_EQ(d[2068 + 7], uint8_t(36));

   cpu_context saved = c;
   std::vector<uint8_t> ram(cpu_memory, cpu_memory + 2048), work(cpu_work_ram, cpu_work_ram + 8192);
   std::memset(&c, 0, sizeof c);
   // This field is not part of the saved data, so loading must leave the 1 in place.
   c.report_unrecognized = 1;
   c.irq_delayed = 0;
   std::memset(cpu_memory, 0, 2048);
   std::memset(cpu_work_ram, 0, 8192);
   ASSERT_TRUE(load());

   EXPECT_EQ(c.pc, saved.pc);
   EXPECT_EQ(c.a, 1);
   EXPECT_EQ(c.x, 2);
   EXPECT_EQ(c.y, 3);
   EXPECT_EQ(c.s, 0xF0);
   EXPECT_EQ(c.n_value, 0x80);
   // Loading rebuilds the flags from the packed byte, so the 0x80 given to V and C comes back as
   // their own bits, 0x40 and 0x01.
   EXPECT_EQ(c.v_flag, 0x40);
   EXPECT_EQ(c.c_flag, 0x01);
   EXPECT_EQ(c.z_value != 0, false);
   EXPECT_EQ(c.i_flag, 0);
   EXPECT_EQ(c.cycle_counter, saved.cycle_counter);
   EXPECT_EQ(c.cycle_target, saved.cycle_target);
   EXPECT_EQ(c.irq_lines, saved.irq_lines);
   EXPECT_EQ(c.halted, 1);
   EXPECT_EQ(c.report_unrecognized, 1);
   EXPECT_EQ(std::vector<uint8_t>(cpu_memory, cpu_memory + 2048), ram);
   EXPECT_EQ(std::vector<uint8_t>(cpu_work_ram, cpu_work_ram + 8192), work);
}

TEST_F(CpuState, GapNoLineCanProduceIsBroughtBackToTheCounter)
{
   // The gap is the target minus the counter as a signed 32-bit value. A line's 341 dots or a
   // counter 3000 ahead is kept; a gap around 2^30 or more makes the load set the target equal to
   // the counter.
   struct gap_case { uint32_t counter; int32_t gap; bool kept; };
   const gap_case cases[] = {
      {5000, 341, true}, {5000, -3000, true}, {5000, 0, true},
      {5000, 1 << 30, false}, {5000, -(1 << 30), false}, {0xFFFFFF00u, 0x7FFFFFFF, false},
   };
   for (const gap_case &g : cases) {
      cpu_state.cycle_counter = g.counter;
      // Unsigned addition handles negative gaps and the wrap: 5000 with -3000 gives 2000, and
      // 0xFFFFFF00 with 0x7FFFFFFF gives 0x7FFFFEFF.
      cpu_state.cycle_target = g.counter + uint32_t(g.gap);
      ASSERT_TRUE(save());
      cpu_state.cycle_counter = cpu_state.cycle_target = 0;
      ASSERT_TRUE(load());
      EXPECT_EQ(cpu_state.cycle_counter, g.counter);
      EXPECT_EQ(cpu_state.cycle_target, g.kept ? g.counter + uint32_t(g.gap) : g.counter) << g.gap;
   }
}

TEST_F(CpuState, ShortChunkIsRefusedAndChangesNothing)
{
   PACKFILE *file = pack_fopen(path.c_str(), "w");
   ASSERT_NE(file, nullptr);
   PACKFILE *chunk = pack_fopen_chunk(file, 0);
   // 100 bytes instead of 10260. The first two would load as pc = 0x1234, so an unchanged pc shows
   // that nothing was applied before the refusal.
   uint8_t junk[100] = {0x34, 0x12};
   pack_fwrite(junk, sizeof junk, chunk);
   // The chunk has to be closed before its parent, since closing it writes its data and sizes into
   // the parent file.
   pack_fclose_chunk(chunk);
   pack_fclose(file);

   cpu_state.pc = 0x4321;
   cpu_memory[0] = 0x77;
   EXPECT_FALSE(load());
   EXPECT_EQ(cpu_state.pc, 0x4321);
   EXPECT_EQ(cpu_memory[0], 0x77);
}

// ---------------------------------------------------------------- the wrap

std::vector<std::pair<cpu_access, int>> wrap_stamps;

// Stamps each store twice, with the raw dot counter and with the cycle count, so both can be
// compared across the wrap.
void wrap_traced_write(uint16_t address, uint8_t value)
{
   wrap_stamps.push_back({{'w', address, value, cpu_state.cycle_counter}, cpu_get_cycles(0)});
}

int wrap_line_hook(int line) { return line == 100 ? CPU_INTERRUPT_IRQ : CPU_INTERRUPT_NONE; }

class CpuWrap : public CpuMachine {
protected:
   // One frame of a loop that stores X at $5000, with an interrupt raised at
   // the end of line 100 whose handler stores to $5001.
   std::vector<std::pair<cpu_access, int>> run_frame_from(uint32_t counter)
   {
      // Called again because one test runs two frames, and both must start from the same machine
      // state.
      SetUp();
      // Page 10 is $5000 >> 11 and holds $5001 too, so the loop and the interrupt handler are
      // traced by the same function.
      cpu_write_handlers[10] = wrap_traced_write;
      poke(0x8000, {0x58, 0xE8, 0x8E, 0x00, 0x50, 0x4C, 0x01, 0x80});  // CLI; INX; STX $5000; JMP $8001
      poke(0xA000, {0x8D, 0x01, 0x50, 0x40});                          // STA $5001; RTI
      cpu_state.cycle_counter = counter;
      cpu_state.cycle_target = counter;
      cpu_get_cycles(0);
      wrap_stamps.clear();
      // The hook is global, so it is put back after the frame for whatever runs next.
      auto saved_hook = mmc_line_end_hook;
      mmc_line_end_hook = wrap_line_hook;
      machine_render_frame = 0; // the frame is about the processor: nothing is drawn
      machine_emulate_frame();
      mmc_line_end_hook = saved_hook;
      // The subtraction below is unsigned and so stays right past the wrap: with a start of 2^32 -
      // 40001, a stamp of 10 becomes 40011.
      auto stamps = wrap_stamps;
      // Make every stamp relative to the start of the frame.
      for (auto &s : stamps)
         s.first.counter -= counter;
      return stamps;
   }
};

TEST_F(CpuWrap, FrameJustBeforeTheWrapRunsLikeOneAtZero)
{
   const auto at_zero = run_frame_from(0);
   const uint32_t late = 0xFFFFFFFFu - 40000;  // wraps early in the frame
   const auto at_wrap = run_frame_from(late);
   // One pass of the loop is 2 + 4 + 3 = 9 cycles, or 27 dots, which gives over 3000 stores a
   // frame. The bound catches a program that did not run.
   ASSERT_GT(at_zero.size(), 1000u);
   ASSERT_EQ(at_zero.size(), at_wrap.size());
   // The two runs may start from different cycle counts, so each is measured from its own first
   // stamp.
   const int first_zero = at_zero.front().second, first_wrap = at_wrap.front().second;
   bool saw_handler = false;
   for (size_t i = 0; i < at_zero.size(); i++) {
      ASSERT_EQ(at_zero[i].first, at_wrap[i].first) << i;
      ASSERT_EQ(at_zero[i].first.counter, at_wrap[i].first.counter) << i;
      ASSERT_EQ(at_zero[i].second - first_zero, at_wrap[i].second - first_wrap) << i;
      saw_handler |= at_zero[i].first.address == 0x5001;
   }
   // Without a store to $5001 in the list, equal traces would say nothing about interrupt timing.
   EXPECT_TRUE(saw_handler);
   // A frame is 262 lines of 341 dots.
   EXPECT_EQ(static_cast<int32_t>(cpu_state.cycle_target - late), 262 * 341);
}

} // namespace
