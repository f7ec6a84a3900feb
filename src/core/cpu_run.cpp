// The 6502 interpreter of the 2A03 (no decimal arithmetic). Time is counted in
// PPU dots, three per processor cycle.
#include <cstdio>

#include "core/cpu.h"

// Base cost of every opcode in processor cycles. The undocumented opcodes
// cost what a fetch of them costs here.
const uint8_t cpu_base_cycles[256] = {
   7, 6, 2, 8, 3, 3, 5, 5, 3, 2, 2, 2, 4, 4, 6, 6, // 0x
   2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 5, 4, 7, 7, // 1x
   6, 6, 2, 8, 3, 3, 5, 5, 4, 2, 2, 2, 4, 4, 6, 6, // 2x
   2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 5, 4, 7, 7, // 3x
   6, 6, 2, 8, 3, 3, 5, 5, 3, 2, 2, 2, 3, 4, 6, 6, // 4x
   2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 5, 4, 7, 7, // 5x
   6, 6, 2, 8, 3, 3, 5, 5, 4, 2, 2, 2, 5, 4, 6, 6, // 6x
   2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 5, 4, 7, 7, // 7x
   2, 6, 2, 6, 3, 3, 3, 3, 2, 2, 2, 2, 4, 4, 4, 4, // 8x
   2, 6, 2, 6, 4, 4, 4, 4, 2, 5, 2, 5, 5, 5, 5, 5, // 9x
   2, 6, 2, 6, 3, 3, 3, 3, 2, 2, 2, 2, 4, 4, 4, 4, // Ax
   2, 5, 2, 5, 4, 4, 4, 4, 2, 4, 2, 5, 4, 4, 4, 4, // Bx
   2, 6, 2, 8, 3, 3, 5, 5, 2, 2, 2, 2, 4, 4, 6, 6, // Cx
   2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 5, 4, 7, 7, // Dx
   2, 6, 2, 8, 3, 3, 5, 5, 2, 2, 2, 2, 4, 4, 6, 6, // Ex
   2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 5, 4, 7, 7, // Fx
};

uint8_t cpu_cycle_table[256];

void cpu_build_cycle_table(void)
{
   for (int i = 0; i < 256; i++)
      cpu_cycle_table[i] = static_cast<uint8_t>(cpu_base_cycles[i] * 3);
}

// The unrecognized opcode last reported and where: a processor stuck on one
// reports it once, not on every fetch.
static bool cpu_unrecognized_reported = false;
static uint16_t cpu_unrecognized_pc = 0;
static uint8_t cpu_unrecognized_opcode = 0;

void cpu_forget_unrecognized(void) { cpu_unrecognized_reported = false; }

static void cpu_report_unrecognized(const cpu_context *context, uint8_t opcode, uint16_t pc)
{
   if (!context->report_unrecognized)
      return;
   if (cpu_unrecognized_reported && cpu_unrecognized_pc == pc && cpu_unrecognized_opcode == opcode)
      return;
   cpu_unrecognized_reported = true;
   cpu_unrecognized_pc = pc;
   cpu_unrecognized_opcode = opcode;
   std::printf("[QV2A03] Unrecognized instruction: $%02X at PC=$%04X\n", opcode, pc);
}

// The interpreter's helpers are all inlined into one run loop, so that its
// working copy of the registers never leaves the processor's registers.
#define CPU_INLINE inline __attribute__((always_inline))

namespace {

// The run loop's working copy of a processor record. Registers and flags
// live in locals while instructions run and go back to the record when the
// loop stops; the dot counter goes back before every handler call and is
// reloaded after it, since a handler may advance it (the sprite DMA does).
struct cpu_core {
   // The registers and flags, every byte as the record keeps it.
   struct snapshot {
      uint64_t bytes;
      uint16_t more;
      bool operator==(const snapshot &o) const { return bytes == o.bytes && more == o.more; }
   };

   cpu_context *context;
   uint16_t pc;
   uint32_t counter;
   uint8_t a, x, y, s;
   uint8_t n, v, d, i, z, c;

   // A waiting loop: one pass from `loop_start` back to it that stored
   // nothing and reached no handler, and after which the registers and
   // flags are what they were, changes nothing, so every further pass takes
   // the same time and leaves everything as it is until the run ends (only
   // the processor itself changes memory while it runs). Such passes are
   // not made one by one: the counter moves on by whole passes.
   uint16_t loop_start = 0;
   bool loop_untouched = false;
   uint32_t loop_counter = 0;
   snapshot loop_registers = {0, 0};

   explicit cpu_core(cpu_context *record) : context(record) { load(); }

   CPU_INLINE void load()
   {
      const cpu_context &r = *context;
      pc = r.pc;
      counter = r.cycle_counter;
      a = r.a;
      x = r.x;
      y = r.y;
      s = r.s;
      n = r.n_value;
      v = r.v_flag;
      d = r.d_flag;
      i = r.i_flag;
      z = r.z_value;
      c = r.c_flag;
   }

   CPU_INLINE void store()
   {
      cpu_context &r = *context;
      r.pc = pc;
      r.cycle_counter = counter;
      r.a = a;
      r.x = x;
      r.y = y;
      r.s = s;
      r.n_value = n;
      r.v_flag = v;
      r.d_flag = d;
      r.i_flag = i;
      r.z_value = z;
      r.c_flag = c;
   }

   // ------------------------------------------------------------ memory

   CPU_INLINE uint8_t read(uint16_t address)
   {
      if (const uint8_t *pointer = cpu_direct_read_pages[address >> 11])
         return pointer[address];
      return read_patched_or_handled(address);
   }

   // A page with an armed patch, or one served by its handler.
   CPU_INLINE uint8_t read_patched_or_handled(uint16_t address)
   {
      const unsigned page = address >> 11;
      if (const uint8_t *pointer = cpu_read_pages[page])
         return static_cast<uint8_t>(pointer[address] + cpu_patch_delta[address]);
      loop_untouched = false;
      context->cycle_counter = counter;
      uint8_t value = static_cast<uint8_t>(cpu_read_handlers[page](address));
      counter = context->cycle_counter;
      return value;
   }

   CPU_INLINE void write(uint16_t address, uint8_t value)
   {
      loop_untouched = false;
      const unsigned page = address >> 11;
      if (uint8_t *pointer = cpu_write_pages[page]) {
         pointer[address] = value;
         return;
      }
      context->cycle_counter = counter;
      cpu_write_handlers[page](address, value);
      counter = context->cycle_counter;
   }

   // A read whose value is dropped; only a handler can notice it.
   CPU_INLINE void dummy_read(uint16_t address)
   {
      const unsigned page = address >> 11;
      if (cpu_read_pages[page])
         return;
      loop_untouched = false;
      context->cycle_counter = counter;
      cpu_read_handlers[page](address);
      counter = context->cycle_counter;
   }

   CPU_INLINE void push(uint8_t value)
   {
      loop_untouched = false;
      cpu_memory[0x100 + s--] = value;
   }

   CPU_INLINE void store_zp(uint8_t address, uint8_t value)
   {
      loop_untouched = false;
      cpu_memory[address] = value;
   }
   CPU_INLINE uint8_t pull() { return cpu_memory[0x100 + ++s]; }

   CPU_INLINE uint8_t flags(bool break_flag) const { return cpu_flags_to_p({n, v, d, i, z, c}, break_flag); }

   CPU_INLINE void set_flags(uint8_t p)
   {
      const cpu_flag_bytes f = cpu_flags_from_p(p);
      n = f.n_value;
      v = f.v_flag;
      d = f.d_flag;
      i = f.i_flag;
      z = f.z_value;
      c = f.c_flag;
   }

   // CLI, PLP and RTI: with a line pending and I about to be cleared, the run
   // ends after this instruction so that the interrupt is taken before the
   // next one.
   CPU_INLINE void delayed_check(bool clears_i)
   {
      if (context->irq_lines && i && clears_i) {
         context->irq_delayed = 1;
         context->saved_target = context->cycle_target;
         context->cycle_target = counter;
      }
   }

   // ------------------------------------------------------------ operands

   CPU_INLINE uint8_t operand() { return read(static_cast<uint16_t>(pc + 1)); }

   CPU_INLINE uint16_t operand16()
   {
      uint8_t low = read(static_cast<uint16_t>(pc + 1));
      return static_cast<uint16_t>(low | (read(static_cast<uint16_t>(pc + 2)) << 8));
   }

   CPU_INLINE uint8_t zp_address(uint8_t index) { return static_cast<uint8_t>(operand() + index); }

   CPU_INLINE uint16_t zp_pointer(uint8_t address) const
   {
      return static_cast<uint16_t>(cpu_memory[address] | (cpu_memory[static_cast<uint8_t>(address + 1)] << 8));
   }

   CPU_INLINE uint16_t indirect_x() { return zp_pointer(zp_address(x)); }
   CPU_INLINE uint16_t indirect_y_base() { return zp_pointer(operand()); }

   // Indexed read: the first read goes to the address with the unchanged
   // high byte; a carry costs a cycle and reads again one page higher.
   CPU_INLINE uint8_t read_indexed(uint16_t base, uint8_t index)
   {
      const unsigned low = (base & 0xFF) + index;
      const uint16_t first = static_cast<uint16_t>((base & 0xFF00) | (low & 0xFF));
      if (low <= 0xFF)
         return read(first);
      dummy_read(first);
      counter += 3;
      return read(static_cast<uint16_t>(first + 0x100));
   }

   // Indexed write and indexed read-modify-write address: the read at the
   // unchanged high byte always happens, at no cost.
   CPU_INLINE uint16_t address_indexed_write(uint16_t base, uint8_t index)
   {
      dummy_read(static_cast<uint16_t>((base & 0xFF00) | ((base + index) & 0xFF)));
      return static_cast<uint16_t>(base + index);
   }

   // ------------------------------------------------------------ operations

   CPU_INLINE void set_nz(uint8_t value) { n = z = value; }

   CPU_INLINE void adc(uint8_t m)
   {
      const unsigned sum = a + m + (c ? 1 : 0);
      v = ~(a ^ m) & (a ^ sum) & 0x80;
      c = sum > 0xFF;
      a = static_cast<uint8_t>(sum);
      set_nz(a);
   }

   CPU_INLINE void sbc(uint8_t m)
   {
      const unsigned difference = a - m - (c ? 0 : 1);
      v = (a ^ m) & (a ^ difference) & 0x80;
      c = difference < 0x100;
      a = static_cast<uint8_t>(difference);
      set_nz(a);
   }

   CPU_INLINE void compare(uint8_t reg, uint8_t m)
   {
      c = reg >= m;
      set_nz(static_cast<uint8_t>(reg - m));
   }

   CPU_INLINE void bit(uint8_t m)
   {
      n = m;
      v = m & 0x40;
      z = a & m;
   }

   CPU_INLINE uint8_t asl(uint8_t m)
   {
      c = m & 0x80;
      uint8_t r = static_cast<uint8_t>(m << 1);
      set_nz(r);
      return r;
   }

   CPU_INLINE uint8_t lsr(uint8_t m)
   {
      c = m & 0x01;
      uint8_t r = m >> 1;
      set_nz(r);
      return r;
   }

   CPU_INLINE uint8_t rol(uint8_t m)
   {
      uint8_t r = static_cast<uint8_t>((m << 1) | (c ? 1 : 0));
      c = m & 0x80;
      set_nz(r);
      return r;
   }

   CPU_INLINE uint8_t ror(uint8_t m)
   {
      uint8_t r = static_cast<uint8_t>((m >> 1) | (c ? 0x80 : 0));
      c = m & 0x01;
      set_nz(r);
      return r;
   }

   CPU_INLINE uint8_t inc(uint8_t m)
   {
      uint8_t r = static_cast<uint8_t>(m + 1);
      set_nz(r);
      return r;
   }

   CPU_INLINE uint8_t dec(uint8_t m)
   {
      uint8_t r = static_cast<uint8_t>(m - 1);
      set_nz(r);
      return r;
   }

   CPU_INLINE void branch(bool taken)
   {
      const uint16_t branch_at = pc;
      const int8_t offset = static_cast<int8_t>(operand());
      pc = static_cast<uint16_t>(pc + 2);
      if (!taken)
         return;
      counter += 3;
      const uint16_t target = static_cast<uint16_t>(pc + offset);
      if ((target ^ pc) & 0xFF00) {
         dummy_read(static_cast<uint16_t>((pc & 0xFF00) | (target & 0xFF)));
         counter += 3;
      }
      pc = target;
      if (target <= branch_at)
         loop_back(target);
   }

   CPU_INLINE snapshot registers() const
   {
      return {(uint64_t)a | (uint64_t)x << 8 | (uint64_t)y << 16 | (uint64_t)s << 24 | (uint64_t)n << 32 |
                 (uint64_t)v << 40 | (uint64_t)d << 48 | (uint64_t)i << 56,
              static_cast<uint16_t>(z | c << 8)};
   }

   // A jump or taken branch back to `target`, with the counter at the start
   // of the instruction there.
   CPU_INLINE void loop_back(uint16_t target)
   {
      const snapshot now = registers();
      if (loop_untouched && loop_start == target && loop_registers == now) {
         const uint32_t pass = counter - loop_counter;
         const int32_t left = static_cast<int32_t>(context->cycle_target - counter);
         if (left > static_cast<int32_t>(pass))
            counter += (static_cast<uint32_t>(left) - 1) / pass * pass;
      }
      loop_untouched = true;
      loop_start = target;
      loop_counter = counter;
      loop_registers = now;
   }

   CPU_INLINE void run();
};

// Read-modify-write through the map: the unchanged byte is written back
// before the result, so a handler sees both writes.
#define RMW_MAP(address_expression, operation)                                \
   do {                                                                        \
      const uint16_t rmw_address = (address_expression);                       \
      const uint8_t rmw_old = read(rmw_address);                               \
      write(rmw_address, rmw_old);                                             \
      write(rmw_address, operation(rmw_old));                                  \
      pc = static_cast<uint16_t>(pc + 3);                                      \
   } while (0)

// Read-modify-write on the zero page: one read and one write of the RAM byte.
#define RMW_ZP(index, operation)                                               \
   do {                                                                        \
      uint8_t &rmw_byte = cpu_memory[zp_address(index)];                       \
      rmw_byte = operation(rmw_byte);                                          \
      loop_untouched = false;                                                  \
      pc = static_cast<uint16_t>(pc + 2);                                      \
   } while (0)

// The eight addressing modes of the ALU group, as a read of the operand.
#define READ_IND_X() read(indirect_x())
#define READ_ZP() cpu_memory[zp_address(0)]
#define READ_IMM() operand()
#define READ_ABS() read(operand16())
#define READ_IND_Y() read_indexed(indirect_y_base(), y)
#define READ_ZP_X() cpu_memory[zp_address(x)]
#define READ_ABS_Y() read_indexed(operand16(), y)
#define READ_ABS_X() read_indexed(operand16(), x)

#define ALU_GROUP(base, statement)                                                      \
   case base + 0x01: { uint8_t m = READ_IND_X(); statement; pc += 2; break; }           \
   case base + 0x05: { uint8_t m = READ_ZP(); statement; pc += 2; break; }              \
   case base + 0x09: { uint8_t m = READ_IMM(); statement; pc += 2; break; }             \
   case base + 0x0D: { uint8_t m = READ_ABS(); statement; pc += 3; break; }             \
   case base + 0x11: { uint8_t m = READ_IND_Y(); statement; pc += 2; break; }           \
   case base + 0x15: { uint8_t m = READ_ZP_X(); statement; pc += 2; break; }            \
   case base + 0x19: { uint8_t m = READ_ABS_Y(); statement; pc += 3; break; }           \
   case base + 0x1D: { uint8_t m = READ_ABS_X(); statement; pc += 3; break; }

#define SHIFT_GROUP(base, operation)                                                    \
   case base + 0x06: RMW_ZP(0, operation); break;                                       \
   case base + 0x0A: a = operation(a); pc += 1; break;                                  \
   case base + 0x0E: RMW_MAP(operand16(), operation); break;                            \
   case base + 0x16: RMW_ZP(x, operation); break;                                       \
   case base + 0x1E: RMW_MAP(address_indexed_write(operand16(), x), operation); break;

CPU_INLINE void cpu_core::run()
{
   for (;;) {
      while (static_cast<int32_t>(context->cycle_target - counter) > 0) {
         const uint8_t opcode = read(pc);
         counter += cpu_cycle_table[opcode];

         switch (opcode) {
         ALU_GROUP(0x00, { a |= m; set_nz(a); })
         ALU_GROUP(0x20, { a &= m; set_nz(a); })
         ALU_GROUP(0x40, { a ^= m; set_nz(a); })
         ALU_GROUP(0x60, adc(m))
         ALU_GROUP(0xA0, { a = m; set_nz(a); })
         ALU_GROUP(0xC0, compare(a, m))
         ALU_GROUP(0xE0, sbc(m))

         SHIFT_GROUP(0x00, asl)
         SHIFT_GROUP(0x20, rol)
         SHIFT_GROUP(0x40, lsr)
         SHIFT_GROUP(0x60, ror)

         // STA
         case 0x81: write(indirect_x(), a); pc += 2; break;
         case 0x85: store_zp(zp_address(0), a); pc += 2; break;
         case 0x8D: write(operand16(), a); pc += 3; break;
         case 0x91: write(address_indexed_write(indirect_y_base(), y), a); pc += 2; break;
         case 0x95: store_zp(zp_address(x), a); pc += 2; break;
         case 0x99: write(address_indexed_write(operand16(), y), a); pc += 3; break;
         case 0x9D: write(address_indexed_write(operand16(), x), a); pc += 3; break;

         // STX, STY
         case 0x86: store_zp(zp_address(0), x); pc += 2; break;
         case 0x8E: write(operand16(), x); pc += 3; break;
         case 0x96: store_zp(zp_address(y), x); pc += 2; break;
         case 0x84: store_zp(zp_address(0), y); pc += 2; break;
         case 0x8C: write(operand16(), y); pc += 3; break;
         case 0x94: store_zp(zp_address(x), y); pc += 2; break;

         // LDX, LDY
         case 0xA2: x = operand(); set_nz(x); pc += 2; break;
         case 0xA6: x = cpu_memory[zp_address(0)]; set_nz(x); pc += 2; break;
         case 0xAE: x = read(operand16()); set_nz(x); pc += 3; break;
         case 0xB6: x = cpu_memory[zp_address(y)]; set_nz(x); pc += 2; break;
         case 0xBE: x = read_indexed(operand16(), y); set_nz(x); pc += 3; break;
         case 0xA0: y = operand(); set_nz(y); pc += 2; break;
         case 0xA4: y = cpu_memory[zp_address(0)]; set_nz(y); pc += 2; break;
         case 0xAC: y = read(operand16()); set_nz(y); pc += 3; break;
         case 0xB4: y = cpu_memory[zp_address(x)]; set_nz(y); pc += 2; break;
         case 0xBC: y = read_indexed(operand16(), x); set_nz(y); pc += 3; break;

         // CPX, CPY, BIT
         case 0xE0: compare(x, operand()); pc += 2; break;
         case 0xE4: compare(x, cpu_memory[zp_address(0)]); pc += 2; break;
         case 0xEC: compare(x, read(operand16())); pc += 3; break;
         case 0xC0: compare(y, operand()); pc += 2; break;
         case 0xC4: compare(y, cpu_memory[zp_address(0)]); pc += 2; break;
         case 0xCC: compare(y, read(operand16())); pc += 3; break;
         case 0x24: bit(cpu_memory[zp_address(0)]); pc += 2; break;
         case 0x2C: bit(read(operand16())); pc += 3; break;

         // INC, DEC
         case 0xE6: RMW_ZP(0, inc); break;
         case 0xEE: RMW_MAP(operand16(), inc); break;
         case 0xF6: RMW_ZP(x, inc); break;
         case 0xFE: RMW_MAP(address_indexed_write(operand16(), x), inc); break;
         case 0xC6: RMW_ZP(0, dec); break;
         case 0xCE: RMW_MAP(operand16(), dec); break;
         case 0xD6: RMW_ZP(x, dec); break;
         case 0xDE: RMW_MAP(address_indexed_write(operand16(), x), dec); break;

         // Register transfers and steps
         case 0xAA: x = a; set_nz(x); pc += 1; break;
         case 0x8A: a = x; set_nz(a); pc += 1; break;
         case 0xA8: y = a; set_nz(y); pc += 1; break;
         case 0x98: a = y; set_nz(a); pc += 1; break;
         case 0xBA: x = s; set_nz(x); pc += 1; break;
         case 0x9A: s = x; pc += 1; break;
         case 0xE8: x = inc(x); pc += 1; break;
         case 0xCA: x = dec(x); pc += 1; break;
         case 0xC8: y = inc(y); pc += 1; break;
         case 0x88: y = dec(y); pc += 1; break;
         case 0xEA: pc += 1; break;

         // Flags
         case 0x18: c = 0; pc += 1; break;
         case 0x38: c = 1; pc += 1; break;
         case 0x58: delayed_check(true); i = 0; pc += 1; break;
         case 0x78: i = 1; pc += 1; break;
         case 0xB8: v = 0; pc += 1; break;
         case 0xD8: d = 0; pc += 1; break;
         case 0xF8: d = 1; pc += 1; break;

         // Stack
         case 0x48: push(a); pc += 1; break;
         case 0x08: push(flags(true)); pc += 1; break;
         case 0x68: a = pull(); set_nz(a); pc += 1; break;
         case 0x28: {
            const uint8_t p = pull();
            delayed_check(!(p & CPU_FLAG_INTERRUPT));
            set_flags(p);
            pc += 1;
            break;
         }

         // Branches
         case 0x10: branch(!(n & 0x80)); break;
         case 0x30: branch(n & 0x80); break;
         case 0x50: branch(!v); break;
         case 0x70: branch(v); break;
         case 0x90: branch(!c); break;
         case 0xB0: branch(c); break;
         case 0xD0: branch(z != 0); break;
         case 0xF0: branch(z == 0); break;

         // Jumps, subroutines, interrupts
         case 0x4C: {
            const uint16_t target = operand16();
            const bool back = target <= pc;
            pc = target;
            if (back)
               loop_back(target);
            break;
         }
         case 0x6C: {
            const uint16_t pointer = operand16();
            const uint8_t low = read(pointer);
            const uint8_t high = read(static_cast<uint16_t>((pointer & 0xFF00) | ((pointer + 1) & 0xFF)));
            pc = static_cast<uint16_t>(low | (high << 8));
            break;
         }
         case 0x20: {
            const uint16_t target = operand16();
            const uint16_t back = static_cast<uint16_t>(pc + 2);
            push(static_cast<uint8_t>(back >> 8));
            push(static_cast<uint8_t>(back));
            pc = target;
            break;
         }
         case 0x60: {
            const uint8_t low = pull();
            const uint8_t high = pull();
            pc = static_cast<uint16_t>((low | (high << 8)) + 1);
            break;
         }
         case 0x40: {
            const uint8_t p = pull();
            delayed_check(!(p & CPU_FLAG_INTERRUPT));
            set_flags(p);
            const uint8_t low = pull();
            const uint8_t high = pull();
            pc = static_cast<uint16_t>(low | (high << 8));
            break;
         }
         case 0x00: {
            const uint16_t back = static_cast<uint16_t>(pc + 2);
            push(static_cast<uint8_t>(back >> 8));
            push(static_cast<uint8_t>(back));
            push(flags(true));
            i = 1;
            const uint8_t low = read(0xFFFE);
            pc = static_cast<uint16_t>(low | (read(0xFFFF) << 8));
            break;
         }

         // Undocumented: two-byte no-operations
         case 0x04:
         case 0x74:
         case 0x80:
            dummy_read(static_cast<uint16_t>(pc + 1));
            pc += 2;
            break;
         // SLO zero page and absolute
         case 0x07: {
            uint8_t &byte = cpu_memory[zp_address(0)];
            c = byte & 0x80;
            byte = static_cast<uint8_t>(byte << 1);
            loop_untouched = false;
            a |= byte;
            set_nz(a);
            pc += 2;
            break;
         }
         case 0x0F: {
            const uint16_t address = operand16();
            const uint8_t old = read(address);
            write(address, old);
            c = old & 0x80;
            const uint8_t result = static_cast<uint8_t>(old << 1);
            write(address, result);
            a |= result;
            set_nz(a);
            pc += 3;
            break;
         }
         // ISB absolute and absolute,X
         case 0xEF:
         case 0xFF: {
            uint16_t address = operand16();
            if (opcode == 0xFF)
               address = static_cast<uint16_t>(address + x);
            const uint8_t result = static_cast<uint8_t>(read(address) + 1);
            write(address, result);
            sbc(result);
            pc += 3;
            break;
         }
         // Halt: stay on the opcode until a reset.
         case 0xF2:
            context->halted = 1;
            break;

         default:
            cpu_report_unrecognized(context, opcode, pc);
            break;
         }
      }

      store();
      if (!context->irq_delayed)
         return;
      context->irq_delayed = 0;
      context->cycle_target = context->saved_target;
      if (context->irq_lines && !context->halted && !context->i_flag)
         cpu_interrupt(context, CPU_INTERRUPT_IRQ);
      load();
      loop_untouched = false;
   }
}

} // namespace

void cpu_run(cpu_context *context)
{
   if (context->halted)
      return;
   cpu_core core(context);
   core.run();
}
