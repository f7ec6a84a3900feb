// The 2A03's processor record, memory map, cheat patches and interrupt lines.
#pragma once

#include <allegro.h>
#include <cstdint>

struct cpu_context {
   uint16_t pc;
   uint8_t a, x, y;
   uint8_t s;
   uint8_t n_value;
   uint8_t v_flag;
   uint8_t d_flag;
   uint8_t i_flag;
   uint8_t z_value;
   uint8_t c_flag;
   // PPU dots, three per processor cycle. The counter runs freely and wraps
   // modulo 2^32; the fields are unsigned so that adding to them is always
   // defined, and every comparison is made on the difference taken as a
   // signed value (cpu_dots_left), never on the raw values.
   uint32_t cycle_target;
   uint32_t cycle_counter;
   uint32_t saved_target;
   uint32_t irq_lines;
   uint8_t irq_delayed;
   uint8_t report_unrecognized;
   uint8_t halted;
};

enum {
   CPU_INTERRUPT_NONE = 0,
   CPU_INTERRUPT_NMI = 1,
   CPU_INTERRUPT_IRQ = 2,
   CPU_INTERRUPT_MMC = 5,
   CPU_INTERRUPT_LAST = 33
};

enum { CPU_PAGE_COUNT = 32, CPU_PAGE_SIZE = 0x800 };

typedef int (*cpu_read_handler)(uint16_t address);
typedef void (*cpu_write_handler)(uint16_t address, uint8_t value);

struct cpu_patch {
   uint8_t active;
   char title[1025];
   uint16_t address;
   uint8_t value;
   uint8_t match_value;
   uint8_t enabled;
};

enum { CPU_MAX_PATCHES = 15 };

extern cpu_context cpu_state;
extern cpu_context *cpu_current;

extern uint8_t cpu_memory[65536];
extern uint8_t cpu_work_ram[8192];

extern uint8_t *cpu_read_pages[CPU_PAGE_COUNT];
extern uint8_t *cpu_write_pages[CPU_PAGE_COUNT];
extern cpu_read_handler cpu_read_handlers[CPU_PAGE_COUNT];
extern cpu_write_handler cpu_write_handlers[CPU_PAGE_COUNT];
// Written only here, by arming and disarming patches (cpu_patch_arm,
// cpu_patch_disarm) and by building the map.
extern int8_t cpu_patch_delta[65536];
// The interpreter's view of cpu_read_pages: the same pointers, except none
// for a page on which a patch is armed, so that only reads of those pages
// look up the patch deltas. Kept by the window mappers and the patch
// operations below.
extern const uint8_t *cpu_direct_read_pages[CPU_PAGE_COUNT];

extern cpu_patch cpu_patches[CPU_MAX_PATCHES];
extern int cpu_patch_count;

// Pages nothing else maps read the first 2 KB of cpu_scratch_read (zeros)
// and write into cpu_scratch_write.
extern uint8_t cpu_scratch_read[8192];
extern uint8_t cpu_scratch_write[8192];

// cycle_target at the start of the current scanline.
extern uint32_t cpu_line_mark;

// Dots left before the record reaches its target (negative once it ran past).
inline int32_t cpu_dots_left(const cpu_context *context)
{
   return static_cast<int32_t>(context->cycle_target - context->cycle_counter);
}

// The status byte P.
enum {
   CPU_FLAG_CARRY = 0x01,
   CPU_FLAG_ZERO = 0x02,
   CPU_FLAG_INTERRUPT = 0x04,
   CPU_FLAG_DECIMAL = 0x08,
   CPU_FLAG_BREAK = 0x10,  // in pushed copies only
   CPU_FLAG_UNUSED = 0x20, // always set in pushed copies
   CPU_FLAG_OVERFLOW = 0x40,
   CPU_FLAG_NEGATIVE = 0x80
};

// The flags as the processor record and the interpreter keep them: the
// negative flag is bit 7 of n_value, the zero flag is set when z_value is 0,
// the others are set when nonzero.
struct cpu_flag_bytes {
   uint8_t n_value, v_flag, d_flag, i_flag, z_value, c_flag;
};

// The P byte as the processor pushes it: bit 5 always set, bit 4 as given.
inline uint8_t cpu_flags_to_p(const cpu_flag_bytes &f, bool break_flag)
{
   uint8_t p = CPU_FLAG_UNUSED | (f.n_value & CPU_FLAG_NEGATIVE);
   if (f.v_flag)
      p |= CPU_FLAG_OVERFLOW;
   if (break_flag)
      p |= CPU_FLAG_BREAK;
   if (f.d_flag)
      p |= CPU_FLAG_DECIMAL;
   if (f.i_flag)
      p |= CPU_FLAG_INTERRUPT;
   if (f.z_value == 0)
      p |= CPU_FLAG_ZERO;
   if (f.c_flag)
      p |= CPU_FLAG_CARRY;
   return p;
}

// A pulled or loaded P byte taken apart (bits 4 and 5 are dropped).
inline cpu_flag_bytes cpu_flags_from_p(uint8_t p)
{
   return {static_cast<uint8_t>(p & CPU_FLAG_NEGATIVE), static_cast<uint8_t>(p & CPU_FLAG_OVERFLOW),
           static_cast<uint8_t>(p & CPU_FLAG_DECIMAL),  static_cast<uint8_t>(p & CPU_FLAG_INTERRUPT),
           static_cast<uint8_t>((p & CPU_FLAG_ZERO) ? 0 : 1), static_cast<uint8_t>(p & CPU_FLAG_CARRY)};
}

// The same for the processor record.
uint8_t cpu_pack_flags(const cpu_context *context, bool break_flag);
void cpu_unpack_flags(cpu_context *context, uint8_t p);

// A page pointer for an area that starts at address `base`: biased so that
// indexing it with the full 16-bit address reaches the byte. (The integer
// detour keeps the out-of-object pointer out of the compiler's sight.)
inline uint8_t *cpu_bias_pointer(uint8_t *area, unsigned base)
{
   return reinterpret_cast<uint8_t *>(reinterpret_cast<uintptr_t>(area) - base);
}

// Memory map.
void cpu_build_memory_map(void);
void cpu_map_work_ram(void);
// The only writers of the page tables. Each maps the whole 2 KB pages of the
// window [base, base + size): their pointer onto area, which holds the
// window's size bytes and is reached as area[address - base] (through
// cpu_bias_pointer), or null where handler serves the window; and their
// handler onto handler (cpu_read_mapped or cpu_write_mapped with an area).
// Mapping reads onto an area re-arms the cheat patches of every page it maps
// (a handler is not read for that). A window that is not made of whole pages
// of the map is a broken assumption.
void cpu_map_read_window(unsigned base, unsigned size, uint8_t *area, cpu_read_handler handler);
void cpu_map_write_window(unsigned base, unsigned size, uint8_t *area, cpu_write_handler handler);
void cpu_patch_rearm(uint16_t page_base);
// How many records of the patch table are in use (the count, kept in range).
int cpu_patches_in_use(void);
// Arms patch `index` when the byte at its address, read through the map
// without its own delta, equals its match value; true when it is armed.
bool cpu_patch_arm(int index);
// Disarms patch `index`: its address reads the unpatched byte again.
void cpu_patch_disarm(int index);
int cpu_read_mapped(uint16_t address);
void cpu_write_mapped(uint16_t address, uint8_t value);
int cpu_read_ppu_port(uint16_t address);
void cpu_write_ppu_port(uint16_t address, uint8_t value);
int cpu_read_io_port(uint16_t address);
void cpu_write_io_port(uint16_t address, uint8_t value);
// Reads and writes through the map: the page pointer (plus the patch delta on
// reads) or the page's handler.
uint8_t cpu_read(uint16_t address);
void cpu_write(uint16_t address, uint8_t value);

// Lifecycle.
int cpu_init(void);
void cpu_reset(void);
void cpu_reset_registers(cpu_context *context);
void cpu_exit(void);

// Interrupts. Raising enters the handler at once when the line may be taken,
// so it is done between runs (the frame loop, the board hooks, the sound
// unit's frame); releasing a line is safe from a register handler too.
void cpu_raise_interrupt(int type);
void cpu_clear_interrupt(int type);
void cpu_interrupt(cpu_context *context, int type);
void cpu_release_line(cpu_context *context, int type);

// Cycles.
void cpu_mark_line_start(void);
int cpu_cycles_into_line(void);
// Processor cycles: cycle_counter / 3. The count stays continuous (modulo
// 2^32 processor cycles) across the wrap of the dot counter, so stamps taken
// with it can be compared by their difference.
int cpu_get_cycles(int rebase);

// The interpreter.
extern const uint8_t cpu_base_cycles[256];
extern uint8_t cpu_cycle_table[256];
void cpu_build_cycle_table(void);
void cpu_run(cpu_context *context);
// Forgets which unrecognized opcode was last reported (reset does this).
void cpu_forget_unrecognized(void);

// Machine-state chunk; false when the chunk cannot be opened, written or read whole.
bool cpu_save_state(PACKFILE *file, int version);
bool cpu_load_state(PACKFILE *file, int version);
