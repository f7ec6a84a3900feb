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
   int32_t cycle_target;
   int32_t cycle_counter;
   int32_t saved_target;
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
extern int8_t cpu_patch_delta[65536];

extern cpu_patch cpu_patches[CPU_MAX_PATCHES];
extern int cpu_patch_count;

// Pages nothing else maps read the first 2 KB of cpu_scratch_read (zeros)
// and write into cpu_scratch_write.
extern uint8_t cpu_scratch_read[8192];
extern uint8_t cpu_scratch_write[8192];

extern int cpu_line_mark;

// Memory map.
void cpu_build_memory_map(void);
void cpu_map_work_ram(void);
void cpu_patch_rearm(uint16_t page_base);
int cpu_read_mapped(uint16_t address);
void cpu_write_mapped(uint16_t address, uint8_t value);
uint8_t cpu_read(uint16_t address);
void cpu_write(uint16_t address, uint8_t value);

// Lifecycle.
int cpu_init(void);
void cpu_reset(void);
void cpu_reset_registers(cpu_context *context);
void cpu_exit(void);

// Interrupts.
void cpu_raise_interrupt(int type);
void cpu_clear_interrupt(int type);
void cpu_interrupt(cpu_context *context, int type);
void cpu_release_line(cpu_context *context, int type);

// Cycles.
void cpu_mark_line_start(void);
int cpu_cycles_into_line(void);
int cpu_get_cycles(int rebase);

// The interpreter.
void cpu_run(cpu_context *context);

// Machine-state chunk; false when the chunk cannot be opened, written or read whole.
bool cpu_save_state(PACKFILE *file, int version);
bool cpu_load_state(PACKFILE *file, int version);
