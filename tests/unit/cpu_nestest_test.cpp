// nestest in automation mode (start at $C000): every instruction's registers
// and cycle count against the reference log, up to the first undocumented
// opcode this processor does not implement.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "core/cpu.h"
#include "rom_harness.h"
#include "test_support.h"

namespace {

// Steps the processor through the nestest image and compares it with the reference log line by
// line. Each log line gives the state before its instruction, so the loop parses a line, compares
// registers and cycles, and only then runs one instruction. It ends at the first undocumented
// opcode outside implemented_undocumented, whose place in the log is checked too.
struct nestest_line {
   unsigned pc, opcode, a, x, y, p, sp;
   long cycles;
   bool undocumented;
};

bool parse_nestest_line(const std::string &text, nestest_line *line)
{
   if (text.size() < 90)
      return false;
   auto field = [&](const char *name) -> unsigned {
      // The search starts at column 48 to skip the disassembly. "P:" also occurs inside "SP:", so
      // this relies on P standing before SP in the line. A missing field gives 0xFFFF, which no
      // 8-bit register can equal.
      size_t at = text.find(name, 48);
      return at == std::string::npos ? 0xFFFF : std::stoul(text.substr(at + std::strlen(name), 2), nullptr, 16);
   };
   line->pc = std::stoul(text.substr(0, 4), nullptr, 16);
   line->opcode = std::stoul(text.substr(6, 2), nullptr, 16);
   line->undocumented = text[15] == '*';
   line->a = field("A:");
   line->x = field("X:");
   line->y = field("Y:");
   line->p = field("P:");
   line->sp = field("SP:");
   size_t cyc = text.find("CYC:");
   if (cyc == std::string::npos)
      return false;
   line->cycles = std::stol(text.substr(cyc + 4));
   return true;
}

// Opcodes listed here are run and compared although the log marks them with an asterisk. Adding
// one that the log reaches moves the stopping point, and the line number, address and count
// expected below move with it.
bool implemented_undocumented(unsigned opcode)
{
   switch (opcode) {
   case 0x04: case 0x74: case 0x80: case 0x07: case 0x0F: case 0xEF: case 0xFF: case 0xF2:
      return true;
   default:
      return false;
   }
}

TEST(CpuNestest, MatchesTheLogUpToTheFirstUnimplementedOpcode)
{
   REQUIRE_SHARED_ROM(image, "other/nestest.nes");
   REQUIRE_SHARED_ROM(log_path, "other/nestest.log");
   std::string error;
   ASSERT_TRUE(rom_harness_start(image, &error)) << error;

   cpu_state.pc = 0xC000;
   cpu_state.s = 0xFD;
   cpu_unpack_flags(&cpu_state, 0x24);
   const uint32_t start = cpu_state.cycle_counter;
   // The log starts at cycle 7, so only the distance from the counter's value at the start
   // matters.
   const long start_cycles = 7;

   std::ifstream log(log_path);
   std::string text;
   int number = 0;
   int compared = 0;
   while (std::getline(log, text)) {
      number++;
      nestest_line want;
      ASSERT_TRUE(parse_nestest_line(text, &want)) << "line " << number << ": " << text;
      if (want.undocumented && !implemented_undocumented(want.opcode)) {
         // The first opcode beyond what this processor implements.
         EXPECT_EQ(number, 5005);
         EXPECT_EQ(want.pc, 0xC6BFu);
         EXPECT_EQ(want.opcode, 0x44u);
         break;
      }
      // The counter advances three units per processor cycle: a three-cycle instruction adds 9,
      // taking the log's count from 7 to 10.
      const long cycles = start_cycles + static_cast<int32_t>(cpu_state.cycle_counter - start) / 3;
      const unsigned p = cpu_pack_flags(&cpu_state, false);
      ASSERT_TRUE(cpu_state.pc == want.pc && cpu_state.a == want.a && cpu_state.x == want.x &&
                  cpu_state.y == want.y && p == want.p && cpu_state.s == want.sp && cycles == want.cycles)
         << "line " << number << ": " << text << "\n got PC:" << std::hex << cpu_state.pc
         << " A:" << unsigned(cpu_state.a) << " X:" << unsigned(cpu_state.x) << " Y:" << unsigned(cpu_state.y)
         << " P:" << p << " SP:" << unsigned(cpu_state.s) << std::dec << " CYC:" << cycles;
      compared++;

      // One instruction: any positive budget runs exactly one.
      cpu_state.cycle_target = cpu_state.cycle_counter + 1;
      cpu_run(&cpu_state);
   }
   // The line that stops the loop is not compared, hence one less than 5005. This also catches a
   // log that ends early.
   EXPECT_EQ(compared, 5004);
   // The documented tests leave their result codes in $02 and $03.
   EXPECT_EQ(cpu_memory[0x02], 0);
   EXPECT_EQ(cpu_memory[0x03], 0);
   rom_harness_stop();
}

} // namespace
