// Minimal processor: the interpreter and the memory map are not built yet, so
// a run simply consumes its budget.
#include "core/cpu.h"

cpu_context cpu_state;
cpu_context *cpu_current = nullptr;

uint8_t cpu_memory[65536];
uint8_t cpu_work_ram[8192];

uint8_t *cpu_read_pages[CPU_PAGE_COUNT];
uint8_t *cpu_write_pages[CPU_PAGE_COUNT];
cpu_read_handler cpu_read_handlers[CPU_PAGE_COUNT];
cpu_write_handler cpu_write_handlers[CPU_PAGE_COUNT];
int8_t cpu_patch_delta[65536];

cpu_patch cpu_patches[CPU_MAX_PATCHES];
int cpu_patch_count = 0;

uint8_t cpu_scratch_read[8192];
uint8_t cpu_scratch_write[8192];

int cpu_line_mark = 0;

int cpu_read_mapped(uint16_t address)
{
   return (uint8_t)(cpu_read_pages[address >> 11][address] + cpu_patch_delta[address]);
}
void cpu_write_mapped(uint16_t address, uint8_t value) { cpu_write_pages[address >> 11][address] = value; }
// Patches are not armed yet.
void cpu_patch_rearm(uint16_t) {}

void cpu_build_memory_map(void) {}
int cpu_init(void) { cpu_current = &cpu_state; return 0; }
void cpu_reset(void) { cpu_state.cycle_target = cpu_state.cycle_counter; }
void cpu_exit(void) {}
void cpu_raise_interrupt(int) {}
void cpu_mark_line_start(void) { cpu_line_mark = cpu_state.cycle_target; }

void cpu_run(cpu_context *context)
{
   if (context->cycle_target - context->cycle_counter > 0)
      context->cycle_counter = context->cycle_target;
}
// An empty chunk stands in for the section.
bool cpu_save_state(PACKFILE *file, int)
{
   PACKFILE *chunk = pack_fopen_chunk(file, FALSE);
   return chunk && pack_fclose_chunk(chunk);
}

bool cpu_load_state(PACKFILE *file, int)
{
   PACKFILE *chunk = pack_fopen_chunk(file, FALSE);
   return chunk && pack_fclose_chunk(chunk);
}
