// The interpreter: costs, lengths, access traces, flags and interrupt timing.
#include <gtest/gtest.h>
#include <set>
#include <string>

#include "cpu_fixture.h"

namespace {

// Documented NMOS 6502 costs; the undocumented entries are what one fetch of
// them costs in this processor.
const int expected_cycles[256] = {
   7, 6, 2, 8, 3, 3, 5, 5, 3, 2, 2, 2, 4, 4, 6, 6, 2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 5, 4, 7, 7,
   6, 6, 2, 8, 3, 3, 5, 5, 4, 2, 2, 2, 4, 4, 6, 6, 2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 5, 4, 7, 7,
   6, 6, 2, 8, 3, 3, 5, 5, 3, 2, 2, 2, 3, 4, 6, 6, 2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 5, 4, 7, 7,
   6, 6, 2, 8, 3, 3, 5, 5, 4, 2, 2, 2, 5, 4, 6, 6, 2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 5, 4, 7, 7,
   2, 6, 2, 6, 3, 3, 3, 3, 2, 2, 2, 2, 4, 4, 4, 4, 2, 6, 2, 6, 4, 4, 4, 4, 2, 5, 2, 5, 5, 5, 5, 5,
   2, 6, 2, 6, 3, 3, 3, 3, 2, 2, 2, 2, 4, 4, 4, 4, 2, 5, 2, 5, 4, 4, 4, 4, 2, 4, 2, 5, 4, 4, 4, 4,
   2, 6, 2, 8, 3, 3, 5, 5, 2, 2, 2, 2, 4, 4, 6, 6, 2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 5, 4, 7, 7,
   2, 6, 2, 8, 3, 3, 5, 5, 2, 2, 2, 2, 4, 4, 6, 6, 2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 5, 4, 7, 7,
};

// Instruction lengths: 0 where PC stays (unrecognized opcodes and the halt),
// -1 for the jumps, calls and returns.
const int expected_length[256] = {
   -1, 2, 0, 0, 2, 2, 2, 2, 1, 2, 1, 0, 0, 3, 3, 3, 2, 2, 0, 0, 0, 2, 2, 0, 1, 3, 0, 0, 0, 3, 3, 0,
   -1, 2, 0, 0, 2, 2, 2, 0, 1, 2, 1, 0, 3, 3, 3, 0, 2, 2, 0, 0, 0, 2, 2, 0, 1, 3, 0, 0, 0, 3, 3, 0,
   -1, 2, 0, 0, 0, 2, 2, 0, 1, 2, 1, 0, -1, 3, 3, 0, 2, 2, 0, 0, 0, 2, 2, 0, 1, 3, 0, 0, 0, 3, 3, 0,
   -1, 2, 0, 0, 0, 2, 2, 0, 1, 2, 1, 0, -1, 3, 3, 0, 2, 2, 0, 0, 2, 2, 2, 0, 1, 3, 0, 0, 0, 3, 3, 0,
   2, 2, 0, 0, 2, 2, 2, 0, 1, 0, 1, 0, 3, 3, 3, 0, 2, 2, 0, 0, 2, 2, 2, 0, 1, 3, 1, 0, 0, 3, 0, 0,
   2, 2, 2, 0, 2, 2, 2, 0, 1, 2, 1, 0, 3, 3, 3, 0, 2, 2, 0, 0, 2, 2, 2, 0, 1, 3, 1, 0, 3, 3, 3, 0,
   2, 2, 0, 0, 2, 2, 2, 0, 1, 2, 1, 0, 3, 3, 3, 0, 2, 2, 0, 0, 0, 2, 2, 0, 1, 3, 0, 0, 0, 3, 3, 0,
   2, 2, 0, 0, 2, 2, 2, 0, 1, 2, 1, 0, 3, 3, 3, 3, 2, 2, 0, 0, 0, 2, 2, 0, 1, 3, 0, 0, 0, 3, 3, 3,
};

const std::set<int> unrecognized = {
   0x02, 0x03, 0x0B, 0x0C, 0x12, 0x13, 0x14, 0x17, 0x1A, 0x1B, 0x1C, 0x1F, 0x22, 0x23, 0x27, 0x2B, 0x2F,
   0x32, 0x33, 0x34, 0x37, 0x3A, 0x3B, 0x3C, 0x3F, 0x42, 0x43, 0x44, 0x47, 0x4B, 0x4F, 0x52, 0x53, 0x54,
   0x57, 0x5A, 0x5B, 0x5C, 0x5F, 0x62, 0x63, 0x64, 0x67, 0x6B, 0x6F, 0x72, 0x73, 0x77, 0x7A, 0x7B, 0x7C,
   0x7F, 0x82, 0x83, 0x87, 0x89, 0x8B, 0x8F, 0x92, 0x93, 0x97, 0x9B, 0x9C, 0x9E, 0x9F, 0xA3, 0xA7, 0xAB,
   0xAF, 0xB2, 0xB3, 0xB7, 0xBB, 0xBF, 0xC2, 0xC3, 0xC7, 0xCB, 0xCF, 0xD2, 0xD3, 0xD4, 0xD7, 0xDA, 0xDB,
   0xDC, 0xDF, 0xE2, 0xE3, 0xE7, 0xEB, 0xF3, 0xF4, 0xF7, 0xFA, 0xFB, 0xFC,
};

class CpuRun : public CpuMachine {};

TEST_F(CpuRun, EveryOpcodeCostsItsBaseAndHasItsLength)
{
   ASSERT_EQ(unrecognized.size(), 97u);
   for (int opcode = 0; opcode < 256; opcode++) {
      SetUp();
      poke(0x8000, {uint8_t(opcode), 0x10, 0x02});
      at(0x8000);
      // Flags that leave every branch untaken: only one of each pair can be,
      // so pick per opcode.
      const bool set = (opcode & 0x20) == 0;
      cpu_state.n_value = set ? 0x80 : 0;
      cpu_state.v_flag = set;
      cpu_state.c_flag = set;
      cpu_state.z_value = set ? 0 : 1;

      testing::internal::CaptureStdout();
      const int cycles = step();
      const std::string printed = testing::internal::GetCapturedStdout();

      EXPECT_EQ(cycles, expected_cycles[opcode]) << "opcode " << std::hex << opcode;
      if (expected_length[opcode] >= 0) {
         EXPECT_EQ(cpu_state.pc, 0x8000 + expected_length[opcode]) << "opcode " << std::hex << opcode;
      }
      const bool stays = expected_length[opcode] == 0 && opcode != 0xF2;
      EXPECT_EQ(stays, unrecognized.count(opcode) == 1) << "opcode " << std::hex << opcode;
      EXPECT_EQ(!printed.empty(), stays) << "opcode " << std::hex << opcode;
   }
}

// Indexed reads cost a cycle more when the index carries into the high byte;
// indexed writes and read-modify-writes never do.
TEST_F(CpuRun, PageCrossingCostsOnIndexedReadsOnly)
{
   struct crossing { uint8_t opcode; bool indirect; int extra; };
   const crossing cases[] = {
      {0x1D, false, 1}, {0x19, false, 1}, {0x11, true, 1}, {0x3D, false, 1}, {0x39, false, 1},
      {0x31, true, 1},  {0x5D, false, 1}, {0x59, false, 1}, {0x51, true, 1}, {0x7D, false, 1},
      {0x79, false, 1}, {0x71, true, 1},  {0xBD, false, 1}, {0xB9, false, 1}, {0xB1, true, 1},
      {0xDD, false, 1}, {0xD9, false, 1}, {0xD1, true, 1},  {0xFD, false, 1}, {0xF9, false, 1},
      {0xF1, true, 1},  {0xBE, false, 1}, {0xBC, false, 1}, {0x9D, false, 0}, {0x99, false, 0},
      {0x91, true, 0},  {0x1E, false, 0}, {0x3E, false, 0}, {0x5E, false, 0}, {0x7E, false, 0},
      {0xDE, false, 0}, {0xFE, false, 0}, {0xFF, false, 0},
   };
   for (const crossing &c : cases) {
      for (int cross = 0; cross < 2; cross++) {
         SetUp();
         at(0x8000);
         cpu_state.x = cpu_state.y = cross ? 0x20 : 0x0F;
         if (c.indirect) {
            poke(0x8000, {c.opcode, 0x40});
            poke(0x0040, {0xF0, 0x02});
         } else {
            poke(0x8000, {c.opcode, 0xF0, 0x02});
         }
         EXPECT_EQ(step(), expected_cycles[c.opcode] + (cross ? c.extra : 0))
            << "opcode " << std::hex << int(c.opcode) << " crossing " << cross;
      }
   }
}

TEST_F(CpuRun, BranchesCostOneTakenAndTwoAcrossAPage)
{
   struct branch_case { uint16_t at; uint8_t offset; int cycles; };
   const branch_case cases[] = {
      {0x8000, 0x10, 3},  // taken, same page
      {0x80F0, 0x20, 4},  // taken, next page
      {0x8110, 0xE0, 4},  // taken backwards into the previous page
   };
   for (const branch_case &c : cases) {
      SetUp();
      poke(c.at, {0xD0, c.offset});  // BNE
      at(c.at);
      cpu_state.z_value = 1;
      EXPECT_EQ(step(), c.cycles);
      EXPECT_EQ(cpu_state.pc, uint16_t(c.at + 2 + int8_t(c.offset)));
   }
   // Not taken: 2 cycles.
   SetUp();
   poke(0x80F0, {0xD0, 0x20});
   at(0x80F0);
   cpu_state.z_value = 0;
   EXPECT_EQ(step(), 2);
   EXPECT_EQ(cpu_state.pc, 0x80F2);
}

TEST_F(CpuRun, BranchToAnotherPageReadsTheWrongAddressThroughItsHandler)
{
   // Code running in a handler page: $50F0 BNE +$20 lands on $5112; the
   // read before the fix-up goes to $5012.
   poke(0x50F0, {0xD0, 0x20});
   at(0x50F0);
   cpu_state.z_value = 1;
   EXPECT_EQ(step(), 4);
   EXPECT_EQ(cpu_state.pc, 0x5112);
   const std::vector<cpu_access> want = {{'r', 0x50F0, 0xD0, 0}, {'r', 0x50F1, 0x20, 0}, {'r', 0x5012, 0, 0}};
   EXPECT_EQ(cpu_trace, want);
}

TEST_F(CpuRun, IndexedReadsTouchTheUncorrectedAddressFirst)
{
   poke(0x8000, {0xB9, 0xF0, 0x50});  // LDA $50F0,Y
   cpu_test_handler_bytes[0x5110] = 0x42;
   at(0x8000);
   cpu_state.y = 0x20;
   EXPECT_EQ(step(), 5);
   EXPECT_EQ(cpu_state.a, 0x42);
   std::vector<cpu_access> want = {{'r', 0x5010, 0, 0}, {'r', 0x5110, 0x42, 0}};
   EXPECT_EQ(cpu_trace, want);

   cpu_trace.clear();
   at(0x8000);
   cpu_state.y = 0x0F;
   EXPECT_EQ(step(), 4);
   want = {{'r', 0x50FF, 0, 0}};
   EXPECT_EQ(cpu_trace, want);
}

TEST_F(CpuRun, ReadModifyWriteWritesTheOldValueFirst)
{
   cpu_test_handler_bytes[0x2007] = 0x41;
   poke(0x8000, {0xEE, 0x07, 0x20});  // INC $2007
   at(0x8000);
   EXPECT_EQ(step(), 6);
   std::vector<cpu_access> want = {{'r', 0x2007, 0x41, 0}, {'w', 0x2007, 0x41, 0}, {'w', 0x2007, 0x42, 0}};
   EXPECT_EQ(cpu_trace, want);

   // Absolute,X adds the read at the uncorrected address: $50FF + 1 -> $5000.
   cpu_trace.clear();
   cpu_test_handler_bytes[0x5100] = 0x81;
   poke(0x8003, {0x1E, 0xFF, 0x50});  // ASL $50FF,X
   cpu_state.x = 1;
   EXPECT_EQ(step(), 7);
   want = {{'r', 0x5000, 0, 0}, {'r', 0x5100, 0x81, 0}, {'w', 0x5100, 0x81, 0}, {'w', 0x5100, 0x02, 0}};
   EXPECT_EQ(cpu_trace, want);
   EXPECT_NE(cpu_state.c_flag, 0);

   // SLO absolute: the same two writes, then A |= result.
   cpu_trace.clear();
   cpu_test_handler_bytes[0x5001] = 0x21;
   cpu_state.a = 0x01;
   poke(0x8006, {0x0F, 0x01, 0x50});
   EXPECT_EQ(step(), 6);
   want = {{'r', 0x5001, 0x21, 0}, {'w', 0x5001, 0x21, 0}, {'w', 0x5001, 0x42, 0}};
   EXPECT_EQ(cpu_trace, want);
   EXPECT_EQ(cpu_state.a, 0x43);

   // ISB absolute,X: one write of M + 1, no extra read, then SBC.
   cpu_trace.clear();
   cpu_test_handler_bytes[0x5100] = 0x0F;
   cpu_state.a = 0x20;
   cpu_state.c_flag = 1;
   cpu_state.x = 0x01;
   poke(0x8009, {0xFF, 0xFF, 0x50});
   EXPECT_EQ(step(), 7);
   want = {{'r', 0x5100, 0x0F, 0}, {'w', 0x5100, 0x10, 0}};
   EXPECT_EQ(cpu_trace, want);
   EXPECT_EQ(cpu_state.a, 0x10);
}

TEST_F(CpuRun, IndexedStoreReadsTheUncorrectedAddressOnce)
{
   poke(0x8000, {0x9D, 0xFF, 0x20});  // STA $20FF,X
   at(0x8000);
   cpu_state.x = 8;
   cpu_state.a = 0x5A;
   EXPECT_EQ(step(), 5);
   const std::vector<cpu_access> want = {{'r', 0x2007, 0, 0}, {'w', 0x2107, 0x5A, 0}};
   EXPECT_EQ(cpu_trace, want);
}

TEST_F(CpuRun, IndirectJumpAndZeroPageIndexingWrapInTheirPage)
{
   poke(0x02FF, {0x34});
   poke(0x0200, {0x12});
   poke(0x0300, {0x99});
   poke(0x8000, {0x6C, 0xFF, 0x02});  // JMP ($02FF)
   at(0x8000);
   step();
   EXPECT_EQ(cpu_state.pc, 0x1234);

   // LDA $FF,X with X = 2 reads $01.
   cpu_memory[0x01] = 0x77;
   poke(0x8000, {0xB5, 0xFF});
   at(0x8000);
   cpu_state.x = 2;
   step();
   EXPECT_EQ(cpu_state.a, 0x77);

   // (indirect,X) and (indirect),Y take the pointer's high byte from $00
   // when the pointer sits at $FF.
   cpu_memory[0xFF] = 0x10;
   cpu_memory[0x00] = 0x50;
   cpu_test_handler_bytes[0x5010] = 0x66;
   cpu_test_handler_bytes[0x5013] = 0x67;
   poke(0x8000, {0xA1, 0xFE});  // LDA ($FE,X), X = 1
   at(0x8000);
   cpu_state.x = 1;
   step();
   EXPECT_EQ(cpu_state.a, 0x66);
   poke(0x8000, {0xB1, 0xFF});  // LDA ($FF),Y, Y = 3
   at(0x8000);
   cpu_state.y = 3;
   step();
   EXPECT_EQ(cpu_state.a, 0x67);
}

TEST_F(CpuRun, AddAndSubtractSetCarryAndOverflowInBinary)
{
   struct arith { uint8_t opcode, a, m, carry_in, result, carry, overflow; };
   const arith cases[] = {
      {0x69, 0x50, 0x50, 0, 0xA0, 0, 1}, {0x69, 0xD0, 0x90, 0, 0x60, 1, 1}, {0x69, 0x50, 0x10, 1, 0x61, 0, 0},
      {0x69, 0xFF, 0x00, 1, 0x00, 1, 0}, {0x69, 0x09, 0x01, 0, 0x0A, 0, 0},  // no decimal adjust, D set
      {0xE9, 0x50, 0xB0, 1, 0xA0, 0, 1}, {0xE9, 0xD0, 0x70, 1, 0x60, 1, 1}, {0xE9, 0x50, 0x30, 0, 0x1F, 1, 0},
      {0xE9, 0x00, 0x01, 1, 0xFF, 0, 0}, {0xE9, 0x10, 0x01, 1, 0x0F, 1, 0},
   };
   for (const arith &c : cases) {
      poke(0x8000, {c.opcode, c.m});
      at(0x8000);
      cpu_state.a = c.a;
      cpu_state.c_flag = c.carry_in;
      cpu_state.d_flag = 1;
      step();
      EXPECT_EQ(cpu_state.a, c.result) << std::hex << int(c.opcode) << " " << int(c.a) << " " << int(c.m);
      EXPECT_EQ(cpu_state.c_flag != 0, c.carry != 0) << std::hex << int(c.opcode) << " " << int(c.a);
      EXPECT_EQ(cpu_state.v_flag != 0, c.overflow != 0) << std::hex << int(c.opcode) << " " << int(c.a);
      EXPECT_EQ(cpu_pack_flags(&cpu_state, false) & 0x82, (c.result ? 0 : 0x02) | (c.result & 0x80));
   }
}

TEST_F(CpuRun, PushedStatusHasBitsFourAndFiveAndPulledStatusDropsThem)
{
   poke(0x8000, {0x08, 0x68, 0xA9, 0xFF, 0x48, 0x28});  // PHP PLA LDA #$FF PHA PLP
   at(0x8000);
   cpu_unpack_flags(&cpu_state, 0x00);
   step();
   step();
   EXPECT_EQ(cpu_state.a, 0x30);
   step();
   step();
   step();
   EXPECT_EQ(cpu_pack_flags(&cpu_state, false), 0xEF);
   cpu_state.i_flag = 0;

   // BRK pushes its address + 2 and P with bit 4, sets I, leaves the lines.
   poke(0x8006, {0x00, 0xFF});
   cpu_state.irq_lines = 0x8;
   const uint8_t s = cpu_state.s;
   EXPECT_EQ(step(), 7);
   EXPECT_EQ(cpu_state.pc, 0xA000);
   EXPECT_EQ(cpu_memory[0x100 + s], 0x80);
   EXPECT_EQ(cpu_memory[0x100 + uint8_t(s - 1)], 0x08);
   EXPECT_EQ(cpu_memory[0x100 + uint8_t(s - 2)] & 0x30, 0x30);
   EXPECT_NE(cpu_state.i_flag, 0);
   EXPECT_EQ(cpu_state.irq_lines, 0x8u);
}

// A line pending while I is set is taken right after the instruction that
// clears I, before the next one.
TEST_F(CpuRun, PendingInterruptIsTakenAfterCliPlpAndRti)
{
   struct unmask { const char *name; std::initializer_list<uint8_t> code; uint16_t resumes; };
   const unmask cases[] = {
      {"CLI", {0x58, 0xEA}, 0x8001},
      {"PLP", {0xA9, 0x00, 0x48, 0x28, 0xEA}, 0x8004},
      {"RTI", {0xA9, 0x80, 0x48, 0xA9, 0x10, 0x48, 0xA9, 0x00, 0x48, 0x40}, 0x8010},
   };
   for (const unmask &c : cases) {
      SetUp();
      poke(0x8000, c.code);
      poke(0x8010, {0xEA});
      at(0x8000);
      cpu_raise_interrupt(CPU_INTERRUPT_MMC);
      EXPECT_EQ(cpu_state.irq_lines, 1u << 3) << c.name;
      EXPECT_EQ(cpu_state.pc, 0x8000) << c.name << ": I is set, the line only waits";

      const uint32_t start = cpu_state.cycle_counter;
      cpu_state.cycle_target = start + 3000;
      cpu_run(&cpu_state);
      // The handler at $A000 runs NOPs; the return address on the stack is
      // the instruction after the unmasking one.
      const uint8_t s = cpu_state.s;
      const uint16_t pushed = cpu_memory[0x100 + uint8_t(s + 2)] | (cpu_memory[0x100 + uint8_t(s + 3)] << 8);
      EXPECT_EQ(pushed, c.resumes) << c.name;
      EXPECT_EQ(cpu_memory[0x100 + uint8_t(s + 1)] & 0x34, 0x20) << c.name << ": pushed with I and B clear";
      EXPECT_NE(cpu_state.i_flag, 0) << c.name;
      EXPECT_EQ(cpu_state.irq_lines, 1u << 3) << c.name << ": a held line stays raised";
      EXPECT_EQ(cpu_state.irq_delayed, 0) << c.name;
      EXPECT_EQ(static_cast<int32_t>(cpu_state.cycle_counter - cpu_state.cycle_target) >= 0, true) << c.name;
      EXPECT_LT(static_cast<int32_t>(cpu_state.cycle_counter - cpu_state.cycle_target), 30) << c.name;
   }
}

TEST_F(CpuRun, SeiMasksAndRaisingWithIClearEntersAtOnce)
{
   poke(0x8000, {0x58, 0x78});  // CLI SEI
   at(0x8000);
   step();
   step();
   cpu_raise_interrupt(CPU_INTERRUPT_IRQ);
   EXPECT_EQ(cpu_state.pc, 0x8002);
   EXPECT_EQ(cpu_state.irq_lines, 1u);

   // With I clear the entry is immediate: 7 cycles, the one-shot line is
   // acknowledged, the held one stays.
   cpu_state.i_flag = 0;
   const uint32_t before = cpu_state.cycle_counter;
   cpu_raise_interrupt(CPU_INTERRUPT_MMC);
   EXPECT_EQ(cpu_state.cycle_counter - before, 21u);
   EXPECT_EQ(cpu_state.pc, 0xA000);
   EXPECT_EQ(cpu_state.irq_lines, 1u << 3);
   cpu_clear_interrupt(CPU_INTERRUPT_IRQ);
   EXPECT_EQ(cpu_state.irq_lines, 1u << 3);
   cpu_clear_interrupt(CPU_INTERRUPT_MMC);
   EXPECT_EQ(cpu_state.irq_lines, 0u);

   // NMI ignores I and leaves it as it was.
   cpu_state.i_flag = 0;
   cpu_raise_interrupt(CPU_INTERRUPT_NMI);
   EXPECT_EQ(cpu_state.pc, 0x9000);
   EXPECT_EQ(cpu_state.i_flag, 0);
   EXPECT_EQ(cpu_memory[0x100 + uint8_t(cpu_state.s + 1)] & 0x30, 0x20);

   // Types outside the range do nothing.
   cpu_raise_interrupt(34);
   cpu_raise_interrupt(-1);
   cpu_raise_interrupt(CPU_INTERRUPT_NONE);
   EXPECT_EQ(cpu_state.pc, 0x9000);
}

TEST_F(CpuRun, HaltStopsUntilReset)
{
   poke(0x8000, {0xF2});
   at(0x8000);
   cpu_state.i_flag = 0;
   cpu_state.cycle_target = cpu_state.cycle_counter + 100;
   cpu_run(&cpu_state);
   EXPECT_NE(cpu_state.halted, 0);
   EXPECT_EQ(cpu_state.pc, 0x8000);
   EXPECT_GE(static_cast<int32_t>(cpu_state.cycle_counter - cpu_state.cycle_target), 0);

   const uint32_t counter = cpu_state.cycle_counter;
   cpu_raise_interrupt(CPU_INTERRUPT_NMI);
   cpu_raise_interrupt(CPU_INTERRUPT_MMC);
   cpu_state.cycle_target += 1000;
   cpu_run(&cpu_state);
   EXPECT_EQ(cpu_state.pc, 0x8000);
   EXPECT_EQ(cpu_state.cycle_counter, counter);
   EXPECT_EQ(cpu_state.irq_lines, 0u);

   cpu_reset();
   EXPECT_EQ(cpu_state.halted, 0);
   EXPECT_EQ(cpu_state.pc, 0x8000);
   EXPECT_EQ(step(), 2);
}

TEST_F(CpuRun, UnrecognizedOpcodeIsReportedOncePerPlace)
{
   poke(0x8000, {0x02});
   at(0x8000);
   cpu_state.i_flag = 0;
   testing::internal::CaptureStdout();
   for (int line = 0; line < 100; line++) {
      cpu_state.cycle_target += 341;
      cpu_run(&cpu_state);
   }
   // An interrupt handler that returns to it does not repeat the report.
   poke(0x9000, {0x40});
   cpu_raise_interrupt(CPU_INTERRUPT_NMI);
   cpu_state.cycle_target += 341;
   cpu_run(&cpu_state);
   // Another place reports again.
   poke(0x8000, {0xEA, 0x12});
   cpu_state.cycle_target += 341;
   cpu_run(&cpu_state);
   const std::string printed = testing::internal::GetCapturedStdout();
   EXPECT_EQ(printed,
             "[QV2A03] Unrecognized instruction: $02 at PC=$8000\n"
             "[QV2A03] Unrecognized instruction: $12 at PC=$8001\n");
   EXPECT_EQ(cpu_state.pc, 0x8001);
}

TEST_F(CpuRun, RunWithTheTargetReachedDoesNothing)
{
   at(0x8000);
   cpu_state.cycle_target = cpu_state.cycle_counter;
   cpu_run(&cpu_state);
   EXPECT_EQ(cpu_state.pc, 0x8000);
   cpu_state.cycle_target = cpu_state.cycle_counter - 5;
   cpu_run(&cpu_state);
   EXPECT_EQ(cpu_state.pc, 0x8000);
   // An overrun is taken from the next budget: 4 NOPs of 6 dots fill 20.
   cpu_state.cycle_target = cpu_state.cycle_counter + 20;
   cpu_run(&cpu_state);
   EXPECT_EQ(cpu_state.pc, 0x8004);
   EXPECT_EQ(static_cast<int32_t>(cpu_state.cycle_counter - cpu_state.cycle_target), 4);
}

// The register a handler sees is stamped with the counter already advanced
// by the instruction's whole base cost.
TEST_F(CpuRun, HandlersSeeTheCounterAfterTheBaseCost)
{
   poke(0x8000, {0x8D, 0x00, 0x50});  // STA $5000
   at(0x8000);
   const uint32_t before = cpu_state.cycle_counter;
   step();
   ASSERT_EQ(cpu_trace.size(), 1u);
   EXPECT_EQ(cpu_trace[0].counter - before, 12u);
}

} // namespace

namespace {

// A handler that takes time of its own, as the sprite DMA does.
void slow_write(uint16_t address, uint8_t value)
{
   cpu_test_traced_write(address, value);
   cpu_state.cycle_counter += 1542;
}

TEST_F(CpuRun, TimeAHandlerAddsIsKeptAndEndsTheBudget)
{
   cpu_write_handlers[10] = slow_write;
   poke(0x8000, {0x8D, 0x14, 0x50, 0xEA});  // STA $5014; NOP
   at(0x8000);
   const uint32_t before = cpu_state.cycle_counter;
   cpu_state.cycle_target = before + 100;
   cpu_run(&cpu_state);
   // The store ran past the whole budget: the NOP waits for the next one.
   EXPECT_EQ(cpu_state.pc, 0x8003);
   EXPECT_EQ(cpu_state.cycle_counter - before, 12u + 1542u);
}

} // namespace

// Waiting loops: a long run ends exactly where the same instructions run one
// at a time end (registers, flags, counter, memory and every handler
// access), whether the loop only reads memory (and may be passed over whole
// passes at a time) or changes something on the way.
namespace {

struct loop_case {
   const char *name;
   uint16_t at;
   std::vector<uint8_t> code;
   bool patch; // a patch armed on the code's page
};

struct loop_result {
   cpu_context record;
   std::vector<uint8_t> ram;
   std::vector<cpu_access> trace;
};

class WaitingLoops : public CpuMachine, public testing::WithParamInterface<loop_case> {
protected:
   void load(const loop_case &c)
   {
      SetUp();
      for (size_t i = 0; i < c.code.size(); i++)
         poke(static_cast<uint16_t>(c.at + i), {c.code[i]});
      cpu_memory[0x10] = 0;
      cpu_memory[0x11] = 3;
      cpu_test_handler_bytes[0x2002] = 0x00;
      if (c.patch) {
         poke(0x9000, {0x00});
         cpu_patch &p = cpu_patches[cpu_patch_count++];
         p = cpu_patch();
         p.address = 0x9000;
         p.value = 0x01;
         p.match_value = 0x00;
         p.enabled = 1;
         ASSERT_TRUE(cpu_patch_arm(0));
      }
      at(c.at);
      cpu_state.x = 40;
      cpu_state.cycle_counter = 0;
      cpu_state.cycle_target = 0;
      cpu_trace.clear();
   }

   static loop_result result()
   {
      loop_result r{cpu_state, std::vector<uint8_t>(cpu_memory, cpu_memory + 0x800), cpu_trace};
      return r;
   }
};

void expect_same(const loop_result &one_by_one, const loop_result &long_run)
{
   const cpu_context &a = one_by_one.record, &b = long_run.record;
   EXPECT_EQ(a.pc, b.pc);
   EXPECT_EQ(a.cycle_counter, b.cycle_counter);
   EXPECT_EQ(a.a, b.a);
   EXPECT_EQ(a.x, b.x);
   EXPECT_EQ(a.y, b.y);
   EXPECT_EQ(a.s, b.s);
   EXPECT_EQ(a.n_value, b.n_value);
   EXPECT_EQ(a.z_value, b.z_value);
   EXPECT_EQ(a.c_flag, b.c_flag);
   EXPECT_EQ(a.v_flag, b.v_flag);
   EXPECT_EQ(a.i_flag, b.i_flag);
   EXPECT_TRUE(one_by_one.ram == long_run.ram);
   EXPECT_EQ(one_by_one.trace.size(), long_run.trace.size());
   EXPECT_TRUE(one_by_one.trace == long_run.trace);
}

TEST_P(WaitingLoops, LongRunEndsWhereSingleStepsEnd)
{
   const loop_case &c = GetParam();
   for (int budget : {7, 21, 64, 85, 256, 341, 5000}) {
      SCOPED_TRACE(budget);
      load(c);
      while (static_cast<int32_t>(static_cast<uint32_t>(budget) - cpu_state.cycle_counter) > 0) {
         cpu_state.cycle_target = cpu_state.cycle_counter + 1;
         cpu_run(&cpu_state);
      }
      const loop_result one_by_one = result();

      load(c);
      cpu_state.cycle_target = static_cast<uint32_t>(budget);
      cpu_run(&cpu_state);
      const loop_result long_run = result();
      expect_same(one_by_one, long_run);
   }
}

INSTANTIATE_TEST_SUITE_P(
   Loops, WaitingLoops,
   testing::Values(
      // LDA $10; BEQ back: waits on the zero page.
      loop_case{"zero_page_wait", 0x8000, {0xA5, 0x10, 0xF0, 0xFC}, false},
      // CMP $11; BNE back with A = 0: the flags come out the same each pass.
      loop_case{"compare_wait", 0x8000, {0xC5, 0x11, 0xD0, 0xFC}, false},
      // JMP to itself.
      loop_case{"jump_to_itself", 0x8000, {0x4C, 0x00, 0x80}, false},
      // LDA $0211; BEQ back, the branch crossing into the page before.
      loop_case{"branch_across_a_page", 0x80FD, {0xAD, 0x11, 0x02, 0xF0, 0xFB}, false},
      // LDA $2002; BPL back: every read reaches the handler.
      loop_case{"handler_wait", 0x8000, {0xAD, 0x02, 0x20, 0x10, 0xFB}, false},
      // STA $2001; JMP back: the registers stay, but every pass writes to a
      // handler.
      loop_case{"handler_store", 0x8000, {0x8D, 0x01, 0x20, 0x4C, 0x00, 0x80}, false},
      // INC $10; JMP back: a store in every pass.
      loop_case{"store_each_pass", 0x8000, {0xE6, 0x10, 0x4C, 0x00, 0x80}, false},
      // DEX; BNE back; then JMP to itself: the registers change each pass.
      loop_case{"count_down", 0x8000, {0xCA, 0xD0, 0xFD, 0x4C, 0x03, 0x80}, false},
      // PHA; PLA; JMP back: the stack is written.
      loop_case{"stack_each_pass", 0x8000, {0x48, 0x68, 0x4C, 0x00, 0x80}, false},
      // LDA $9000 (patched to 1); BNE back: a read through the patch deltas.
      loop_case{"patched_read", 0x8000, {0xAD, 0x00, 0x90, 0xD0, 0xFB}, true}),
   [](const testing::TestParamInfo<loop_case> &info) { return std::string(info.param.name); });

} // namespace
