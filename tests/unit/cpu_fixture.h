// A small machine for the processor tests: the real memory map with 32 KB of
// writable "programme" memory at $8000, and traced handler pages at
// $2000-$3FFF (the PPU's) and $5000-$57FF that log every access.
#pragma once

#include <gtest/gtest.h>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/cpu.h"
#include "core/machine.h"

struct cpu_access {
   char kind;  // 'r' or 'w'
   uint16_t address;
   uint8_t value;
   uint32_t counter;
   bool operator==(const cpu_access &other) const
   {
      return kind == other.kind && address == other.address && value == other.value;
   }
};

inline std::vector<cpu_access> cpu_trace;
inline uint8_t cpu_test_prg[0x8000];
inline uint8_t cpu_test_handler_bytes[0x10000];

inline int cpu_test_traced_read(uint16_t address)
{
   cpu_trace.push_back({'r', address, cpu_test_handler_bytes[address], cpu_state.cycle_counter});
   return cpu_test_handler_bytes[address];
}

inline void cpu_test_traced_write(uint16_t address, uint8_t value)
{
   cpu_trace.push_back({'w', address, value, cpu_state.cycle_counter});
   cpu_test_handler_bytes[address] = value;
}

class CpuMachine : public testing::Test {
protected:
   void SetUp() override
   {
      rom_is_loaded = 0;
      cpu_patch_count = 0;
      std::memset(cpu_patches, 0, sizeof cpu_patches);
      std::memset(cpu_test_prg, 0xEA, sizeof cpu_test_prg);  // NOPs
      std::memset(cpu_test_handler_bytes, 0, sizeof cpu_test_handler_bytes);
      cpu_build_memory_map();
      map_prg();
      for (unsigned page : {4u, 5u, 6u, 7u, 10u}) {
         cpu_map_read_window(page * CPU_PAGE_SIZE, CPU_PAGE_SIZE, nullptr, cpu_test_traced_read);
         cpu_map_write_window(page * CPU_PAGE_SIZE, CPU_PAGE_SIZE, nullptr, cpu_test_traced_write);
      }
      cpu_init();
      set_vector(0xFFFC, 0x8000);
      set_vector(0xFFFA, 0x9000);
      set_vector(0xFFFE, 0xA000);
      cpu_state.cycle_counter = 0;
      cpu_reset();
      cpu_trace.clear();
   }

   void TearDown() override { cpu_patch_count = 0; }

   void map_prg()
   {
      cpu_map_read_window(0x8000, sizeof cpu_test_prg, cpu_test_prg, cpu_read_mapped);
      cpu_map_write_window(0x8000, sizeof cpu_test_prg, cpu_test_prg, cpu_write_mapped);
   }

   static void set_vector(uint16_t at, uint16_t target)
   {
      cpu_test_prg[at - 0x8000] = static_cast<uint8_t>(target);
      cpu_test_prg[at - 0x8000 + 1] = static_cast<uint8_t>(target >> 8);
   }

   // Places code at an address in the programme memory, the console RAM or
   // the traced page.
   static void poke(uint16_t at, std::initializer_list<uint8_t> bytes)
   {
      for (uint8_t b : bytes) {
         if (at >= 0x8000)
            cpu_test_prg[at - 0x8000] = b;
         else if (at < 0x2000)
            cpu_memory[at & 0x7FF] = b;
         else
            cpu_test_handler_bytes[at] = b;
         at++;
      }
   }

   // Runs exactly one instruction (any positive budget does) and returns the
   // processor cycles it took.
   static int step()
   {
      const uint32_t before = cpu_state.cycle_counter;
      cpu_state.cycle_target = cpu_state.cycle_counter + 1;
      cpu_run(&cpu_state);
      return static_cast<int32_t>(cpu_state.cycle_counter - before) / 3;
   }

   static void at(uint16_t pc) { cpu_state.pc = pc; }
};
