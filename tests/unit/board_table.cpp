// The table of every board built here (board_fixture.h), for the tests
// that run once per board.
#include <string>
#include <utility>
#include <vector>

#include "board_fixture.h"

namespace {

std::string bytes(std::initializer_list<int> list)
{
   std::string text;
   for (int b : list)
      text += (char)b;
   return text;
}

// Register writes that put one value v into every bank register of a board.
void poke_8000(int v) { cpu_write(0x8000, (uint8_t)v); }

// MMC1: five one-bit writes per register; the control value keeps bits 2-3
// from v, so both 16 KB modes and the 32 KB mode come up.
void select_mmc1(int v)
{
   for (int address : {0x8000, 0xA000, 0xC000, 0xE000})
      for (int bit = 0; bit < 5; bit++)
         cpu_write((uint16_t)address, (uint8_t)((v >> bit) & 1));
}

void select_latched_prg(int v) { cpu_write(0xA000, (uint8_t)v); } // MMC2, MMC4

void select_mmc3(int v)
{
   for (int swap : {0x00, 0x40})
      for (int reg = 0; reg < 8; reg++) {
         cpu_write(0x8000, (uint8_t)(swap | reg));
         cpu_write(0x8001, (uint8_t)v);
      }
}

// MMC5: each programme mode, with ROM and with work RAM (writable) in the
// switchable windows.
void select_mmc5(int v)
{
   cpu_write(0x5102, 2);
   cpu_write(0x5103, 1);
   cpu_write(0x5113, (uint8_t)v);
   for (int mode = 0; mode < 4; mode++) {
      cpu_write(0x5100, (uint8_t)mode);
      for (int rom : {0x80, 0x00})
         for (int address = 0x5114; address <= 0x5117; address++)
            cpu_write((uint16_t)address, (uint8_t)((v & 0x7F) | rom));
   }
   for (int address = 0x5120; address <= 0x512B; address++)
      cpu_write((uint16_t)address, (uint8_t)v);
}

void select_bandai(int v)
{
   for (int reg = 0; reg <= 8; reg++) {
      cpu_write((uint16_t)(0x6000 + reg), (uint8_t)v);
      cpu_write((uint16_t)(0x8000 + reg), (uint8_t)v);
   }
}

void select_nina(int v)
{
   for (int address : {0x7FFD, 0x7FFE, 0x7FFF})
      cpu_write((uint16_t)address, (uint8_t)v);
}

void select_sunsoft4(int v)
{
   for (int address = 0x8000; address <= 0xF000; address += 0x1000)
      cpu_write((uint16_t)address, (uint8_t)v);
}

void select_vrc6(int v)
{
   for (int address : {0x8000, 0xC000, 0xD000, 0xD001, 0xD002, 0xD003, 0xE000, 0xE001, 0xE002, 0xE003})
      cpu_write((uint16_t)address, (uint8_t)v);
}

void select_nothing(int) {}

} // namespace

const std::vector<board_case> &board_cases()
{
   static const std::vector<board_case> cases = {
      {0, select_nothing, "No mapper", "NONE", 1, 1, false, {}, ""},
      // last register, shift value and count, control, CHR0, CHR1, PRG
      {1, select_mmc1, "MMC1", "MMC1", 8, 4, true, {{0x8000, 0x80}, {0xE000, 1}, {0xE000, 1}},
       bytes({3, 3, 2, 0x0C, 0, 0, 0})},
      // PRG, latches 0 and 1, CHR registers 0-3
      {9, select_latched_prg, "MMC2", "MMC2", 8, 4, true,
       {{0xA000, 3}, {0xB000, 4}, {0xC000, 5}, {0xD000, 6}, {0xE000, 7}}, bytes({3, 1, 1, 4, 5, 6, 7})},
      {10, select_latched_prg, "MMC4", "MMC4", 8, 4, true, {{0xA000, 2}, {0xE000, 9}},
       bytes({2, 1, 1, 0, 0, 0, 9})},
      // bank select, $A001, counter, latch, disabled, running, R6, R7, R0-R5
      {4, select_mmc3, "MMC3", "MMC3", 8, 4, true,
       {{0x8000, 6}, {0x8001, 3}, {0x8000, 0x47}, {0x8001, 5}, {0xC000, 9}, {0xC001, 0}, {0xA001, 0}},
       bytes({0x47, 0, 9, 9, 1, 0, 3, 5, 0, 2, 4, 5, 6, 7})},
      {5, select_mmc5, "MMC5 + ExSound", "MMC5", 16, 32, true, {}, ""},
      {2, poke_8000, "UNROM", "UNROM", 8, 0, true, {{0x8000, 0x85}}, bytes({0x85})},
      {3, poke_8000, "CNROM", "CNROM", 2, 4, true, {{0x8000, 0xE3}}, bytes({0xE3})},
      {7, poke_8000, "AOROM", "AOROM", 8, 0, true, {{0x8000, 0x13}}, bytes({0x13})},
      {66, poke_8000, "GNROM", "GNROM", 8, 4, true, {{0x8000, 0x21}}, bytes({0x21})},
      // counter, latch, enabled, PRG, CHR 0-7
      {16, select_bandai, "Bandai", "BANDAI", 16, 32, true,
       {{0x800B, 0x34}, {0x800C, 0x12}, {0x800A, 1}, {0x8008, 3}, {0x8002, 0x2A}},
       bytes({0x34, 0x12, 0x34, 0x12, 1, 3, 0, 1, 0x2A, 3, 4, 5, 6, 7})},
      {11, poke_8000, "Color Dreams", "DREAMS", 8, 8, true, {{0x8000, 0x52}}, bytes({0x52})},
      // PRG, CHR 0, CHR 1
      {34, select_nina, "NINA-001", "NINA", 8, 2, true, {{0x7FFD, 2}, {0x7FFE, 3}, {0x7FFF, 1}}, bytes({2, 3, 1})},
      // PRG, CHR 0-3, control, NT 0, NT 1
      {68, select_sunsoft4, "Sunsoft mapper #4", "SUNSOFT4", 16, 32, true,
       {{0xF000, 3}, {0x8000, 4}, {0x9000, 5}, {0xA000, 6}, {0xB000, 7}, {0xC000, 1}, {0xD000, 2}, {0xE000, 0x11}},
       bytes({3, 4, 5, 6, 7, 0x11, 1, 2})},
      // counter, latch, control, PRG 16 KB, PRG 8 KB, CHR 0-7 (pattern RAM
      // here: the registers are kept all the same)
      {24, select_vrc6, "Konami VRC6 + ExSound", "VRC6", 16, 0, true,
       {{0x8000, 2}, {0xC000, 11}, {0xD000, 20}, {0xD001, 21}, {0xD002, 22}, {0xD003, 23}, {0xE000, 24},
        {0xE001, 25}, {0xE002, 26}, {0xE003, 27}, {0xF000, 0x80}, {0xF001, 3}},
       bytes({0x80, 0x80, 3, 2, 11, 20, 21, 22, 23, 24, 25, 26, 27})},
      // The same layout; address lines 0 and 1 exchanged on the way in.
      {26, select_vrc6, "Konami VRC6V + ExSound", "VRC6V", 16, 32, true,
       {{0x8000, 2}, {0xC000, 11}, {0xD000, 20}, {0xD001, 21}, {0xD002, 22}, {0xD003, 23}, {0xE000, 24},
        {0xE001, 25}, {0xE002, 26}, {0xE003, 27}, {0xF000, 0x80}, {0xF002, 3}},
       bytes({0x80, 0x80, 3, 2, 11, 20, 22, 21, 23, 24, 26, 25, 27})},
      {8, poke_8000, "FFE F3xxx", "FFE_F3", 8, 4, true, {{0x8000, 0x0B}}, bytes({0x0B})},
   };
   return cases;
}

std::vector<board_case> board_cases_where(bool (*test)(const board_case &))
{
   std::vector<board_case> cases;
   for (const board_case &c : board_cases())
      if (test(c))
         cases.push_back(c);
   return cases;
}

std::string board_case_name(const ::testing::TestParamInfo<board_case> &info)
{
   return info.param.short_name;
}
