// The 2A03's memory map, cheat patches, interrupt lines, power-on and reset,
// and the processor section of machine states.
#include "core/cpu.h"

#include <cstring>

#include "core/crc.h"
#include "core/input.h"
#include "core/log.h"
#include "core/machine.h"
#include "core/ppu.h"
#include "core/rom.h"
#include "core/save.h"
#include "core/state.h"
#include "sound/papu.h"

// Routes cpu_read and cpu_write through 32 pages of 2 KB: a page with a pointer is plain memory,
// one without goes to its handler, which leads to the ppu, papu or input ports. cpu_init fills the
// memory and cpu_build_memory_map lays out the pages; cpu_reset_registers fetches the start
// address through that map, so it has to come after it. Cheat patches are differences added on
// reads, and an armed one takes its page out of the interpreter's direct table. Interrupts and
// timing work on the dot counters in cpu_state, three dots to a processor cycle. Machine states
// hold registers and RAM, but not the map.
cpu_context cpu_state;
cpu_context *cpu_current = nullptr;

uint8_t cpu_memory[65536];
uint8_t cpu_work_ram[8192];
uint8_t cpu_scratch_read[8192];
uint8_t cpu_scratch_write[8192];

#define CPU_PAGES_4(x) x, x, x, x
#define CPU_PAGES_32(x) CPU_PAGES_4(x), CPU_PAGES_4(x), CPU_PAGES_4(x), CPU_PAGES_4(x), \
                        CPU_PAGES_4(x), CPU_PAGES_4(x), CPU_PAGES_4(x), CPU_PAGES_4(x)

uint8_t *cpu_read_pages[CPU_PAGE_COUNT];
uint8_t *cpu_write_pages[CPU_PAGE_COUNT];
// Until the map is built every page goes to the default handlers, which read
// 0 and drop writes while the page has no pointer.
cpu_read_handler cpu_read_handlers[CPU_PAGE_COUNT] = {CPU_PAGES_32(cpu_read_mapped)};
cpu_write_handler cpu_write_handlers[CPU_PAGE_COUNT] = {CPU_PAGES_32(cpu_write_mapped)};
// One signed difference per address, 0 where no patch is armed, so mapped reads can add it without
// a test.
int8_t cpu_patch_delta[65536];
const uint8_t *cpu_direct_read_pages[CPU_PAGE_COUNT];

cpu_patch cpu_patches[CPU_MAX_PATCHES];
int cpu_patch_count = 0;

uint32_t cpu_line_mark = 0;

static const char CPU_SOURCE[] = "cpu";

// A line budget is 341 dots; an instruction, a sprite DMA or the sound unit's
// sample fetches may run the counter past its target by a few thousand dots.
// A state whose gap lies outside this window cannot come from a running
// machine.
static const int32_t CPU_MAX_DOTS_AHEAD = 341;
static const int32_t CPU_MAX_DOTS_BEHIND = 8192;

// ---------------------------------------------------------------- the map

int cpu_read_mapped(uint16_t address)
{
   // Page pointers are biased by the base of their window, so the full address is the index.
   // Address 0x6005 is on page 12, and with the work RAM mapped at 0x6000 it reaches
   // cpu_work_ram[5].
   const uint8_t *page = cpu_read_pages[address >> 11];
   if (!page)
      return 0;
   // The cast wraps the sum to 8 bits: 0xF0 with a difference of 0x20 reads as 0x10.
   return static_cast<uint8_t>(page[address] + cpu_patch_delta[address]);
}

void cpu_write_mapped(uint16_t address, uint8_t value)
{
   uint8_t *page = cpu_write_pages[address >> 11];
   if (page)
      page[address] = value;
}

uint8_t cpu_read(uint16_t address)
{
   const unsigned page = address >> 11;
   // The difference applies only to pages with a pointer; what a handler returns below is not
   // patched here.
   if (const uint8_t *pointer = cpu_read_pages[page])
      return static_cast<uint8_t>(pointer[address] + cpu_patch_delta[address]);
   return static_cast<uint8_t>(cpu_read_handlers[page](address));
}

// Writes ignore patches: the value is stored as it is, and a patched address still adds its
// difference when read back.
void cpu_write(uint16_t address, uint8_t value)
{
   const unsigned page = address >> 11;
   if (uint8_t *pointer = cpu_write_pages[page])
      pointer[address] = value;
   else
      cpu_write_handlers[page](address, value);
}

int cpu_read_ppu_port(uint16_t address) { return ppu_read(address) & 0xFF; }

void cpu_write_ppu_port(uint16_t address, uint8_t value) { ppu_write(address, value); }

int cpu_read_io_port(uint16_t address)
{
   // 0x4014 is tested first because it belongs to the ppu although it lies among the sound
   // addresses. In this page, addresses above 0x4017 read as 0.
   if (address == 0x4014)
      return ppu_read(address) & 0xFF;
   if (address <= 0x4013 || address == 0x4015)
      return papu_read(address);
   if (address == 0x4016 || address == 0x4017)
      return input_read(address) & 0xFF;
   return 0;
}

void cpu_write_io_port(uint16_t address, uint8_t value)
{
   if (address == 0x4014)
      ppu_write(address, value);
   else if (address <= 0x4013 || address == 0x4015)
      papu_write(address, value);
   else if (address == 0x4016 || address == 0x4017)
      input_write(address, value);
}

// Points the pages of a window of whole pages inside the 64 KB map at area
// (or none) and at handler, in one pair of tables.
template <typename handler_type>
static void cpu_set_window(uint8_t **pointers, handler_type *handlers, unsigned base, unsigned size, uint8_t *area,
                           handler_type handler)
{
   // Or-ing base and size tests both for whole pages at once, since a low bit set in either one
   // survives.
   if (size == 0 || (base | size) % CPU_PAGE_SIZE != 0 || base + size > CPU_PAGE_COUNT * CPU_PAGE_SIZE)
      log_assertion_failed(__LINE__, CPU_SOURCE);
   for (unsigned page = base / CPU_PAGE_SIZE; page < (base + size) / CPU_PAGE_SIZE; page++) {
      // All pages of the window get the same biased pointer. For base 0x2000 and size 0x2000 these
      // are pages 4 to 7.
      pointers[page] = area ? cpu_bias_pointer(area, base) : nullptr;
      handlers[page] = handler;
   }
}

// Keeps loops over the patches inside the array, whatever the count holds.
int cpu_patches_in_use(void)
{
   if (cpu_patch_count < 0)
      return 0;
   return cpu_patch_count > CPU_MAX_PATCHES ? CPU_MAX_PATCHES : cpu_patch_count;
}

// The interpreter reads a page directly unless a patch is armed on it.
static void cpu_update_direct_page(unsigned page)
{
   const int count = cpu_patches_in_use();
   // One armed patch is enough to take the page out of the direct table. Without one, the entry
   // follows the read pointer, which is null for a page served by a handler.
   for (int i = 0; i < count; i++)
      if (cpu_patches[i].active && cpu_patches[i].address >> 11 == page) {
         cpu_direct_read_pages[page] = nullptr;
         return;
      }
   cpu_direct_read_pages[page] = cpu_read_pages[page];
}

void cpu_map_read_window(unsigned base, unsigned size, uint8_t *area, cpu_read_handler handler)
{
   cpu_set_window(cpu_read_pages, cpu_read_handlers, base, size, area, handler);
   for (unsigned page_base = base; page_base < base + size; page_base += CPU_PAGE_SIZE) {
      // Runs after the new pointers are set, because arming compares the patch with the byte now
      // visible; in another bank it may no longer match. Windows without memory are skipped, since
      // arming reads the address and reading a port can change its state.
      if (area)
         cpu_patch_rearm(static_cast<uint16_t>(page_base));
      // Needed even when no patch exists, as the page's pointer has just changed.
      cpu_update_direct_page(page_base / CPU_PAGE_SIZE);
   }
}

void cpu_map_write_window(unsigned base, unsigned size, uint8_t *area, cpu_write_handler handler)
{
   cpu_set_window(cpu_write_pages, cpu_write_handlers, base, size, area, handler);
}

// One page onto 2 KB areas (the internal RAM and its mirrors, the scratch
// areas).
static void cpu_map_page(unsigned page, uint8_t *read_area, uint8_t *write_area)
{
   cpu_map_read_window(page * CPU_PAGE_SIZE, CPU_PAGE_SIZE, read_area, cpu_read_mapped);
   cpu_map_write_window(page * CPU_PAGE_SIZE, CPU_PAGE_SIZE, write_area, cpu_write_mapped);
}

void cpu_map_work_ram(void)
{
   cpu_map_read_window(0x6000, sizeof cpu_work_ram, cpu_work_ram, cpu_read_mapped);
   cpu_map_write_window(0x6000, sizeof cpu_work_ram, cpu_work_ram, cpu_write_mapped);
}

bool cpu_patch_arm(int index)
{
   cpu_patch &patch = cpu_patches[index];
   // Disarmed first, so that the comparison sees the bare byte and not one with the old difference
   // added.
   cpu_patch_disarm(index);
   if (cpu_read(patch.address) != patch.match_value)
      return false;
   patch.active = 1;
   // With match_value 0x10 and value 0x05 the difference is -11, and 0x10 - 11 reads back as 0x05.
   cpu_patch_delta[patch.address] = static_cast<int8_t>(patch.value - patch.match_value);
   cpu_update_direct_page(patch.address >> 11);
   return true;
}

void cpu_patch_disarm(int index)
{
   cpu_patch &patch = cpu_patches[index];
   // A patch that is not active must leave the difference alone, since another one at the same
   // address may have set it.
   if (!patch.active)
      return;
   patch.active = 0;
   cpu_patch_delta[patch.address] = 0;
   cpu_update_direct_page(patch.address >> 11);
}

void cpu_patch_rearm(uint16_t page_base)
{
   // Any address inside a 2 KB page is brought down to its start: 0x8123 gives 0x8000.
   const unsigned base = page_base & 0xF800;
   const int count = cpu_patches_in_use();
   for (int i = 0; i < count; i++) {
      // Tries every enabled patch on the page, armed or not. The outcome lands in active, so a
      // patch can be enabled and still have no effect in the current bank.
      const cpu_patch &patch = cpu_patches[i];
      if (patch.enabled && patch.address >= base && patch.address <= base + 0x7FF)
         cpu_patch_arm(i);
   }
}

static void cpu_compute_checksums(void)
{
   // A checksum of 0 stands for a part that is absent. The trainer is 512 bytes and counts only if
   // its header bit is set; program data comes in banks of 16 KB, so two banks cover 32768 bytes.
   global_rom.trainer_checksum = 0;
   if ((global_rom.header_flags_6 & 0x04) && global_rom.trainer_data)
      global_rom.trainer_checksum = crc32_compute(global_rom.trainer_data, 512);
   global_rom.prg_checksum = 0;
   if (global_rom.prg_data && global_rom.prg_bank_count > 0)
      global_rom.prg_checksum =
         crc32_compute(global_rom.prg_data, 16384u * static_cast<unsigned>(global_rom.prg_bank_count));
}

void cpu_build_memory_map(void)
{
   // The patches are read before any page is mapped, because mapping a read window arms those that
   // match.
   if (rom_is_loaded)
      save_read_patches();
   // Cleared before the windows are laid, since arming during the mapping writes new differences
   // here.
   std::memset(cpu_patch_delta, 0, sizeof cpu_patch_delta);

   // All pages get the scratch areas first, and the windows below replace some of them. The rest,
   // such as 0x8000 and up, stay on scratch until other code maps them.
   for (unsigned page = 0; page < CPU_PAGE_COUNT; page++)
      cpu_map_page(page, cpu_scratch_read, cpu_scratch_write);
   // Pages 0 to 3 share the same 2 KB, so 0x0801 reaches cpu_memory[1] just as 0x0001 does.
   for (unsigned page = 0; page < 4; page++)
      cpu_map_page(page, cpu_memory, cpu_memory);
   cpu_map_work_ram();

   cpu_map_read_window(0x2000, 0x2000, nullptr, cpu_read_ppu_port);
   cpu_map_write_window(0x2000, 0x2000, nullptr, cpu_write_ppu_port);
   cpu_map_read_window(0x4000, CPU_PAGE_SIZE, nullptr, cpu_read_io_port);
   cpu_map_write_window(0x4000, CPU_PAGE_SIZE, nullptr, cpu_write_io_port);

   cpu_compute_checksums();
}

// ---------------------------------------------------------------- flags

uint8_t cpu_pack_flags(const cpu_context *context, bool break_flag)
{
   const cpu_context &c = *context;
   return cpu_flags_to_p({c.n_value, c.v_flag, c.d_flag, c.i_flag, c.z_value, c.c_flag}, break_flag);
}

// Only the six flag fields are written; the break bit of p has no place in the context.
void cpu_unpack_flags(cpu_context *context, uint8_t p)
{
   const cpu_flag_bytes f = cpu_flags_from_p(p);
   context->n_value = f.n_value;
   context->v_flag = f.v_flag;
   context->d_flag = f.d_flag;
   context->i_flag = f.i_flag;
   context->z_value = f.z_value;
   context->c_flag = f.c_flag;
}

// ---------------------------------------------------------------- lifecycle

int cpu_init(void)
{
   std::memset(cpu_memory, 0, sizeof cpu_memory);
   std::memset(cpu_work_ram, 0, sizeof cpu_work_ram);
   // Comes after the clearing, which would wipe it. The offset 0x1000 puts the trainer at 0x7000
   // in the processor's map.
   if ((global_rom.header_flags_6 & 0x04) && global_rom.trainer_data)
      std::memcpy(cpu_work_ram + 0x1000, global_rom.trainer_data, 512);
   cpu_current = &cpu_state;
   if (global_rom.has_battery)
      save_read_sram();
   cpu_state.report_unrecognized = 1;
   std::memset(cpu_scratch_read, 0, sizeof cpu_scratch_read);
   std::memset(cpu_scratch_write, 0, sizeof cpu_scratch_write);
   return 0;
}

void cpu_reset_registers(cpu_context *context)
{
   cpu_build_cycle_table();
   context->a = context->x = context->y = 0;
   context->c_flag = context->d_flag = context->v_flag = 0;
   context->n_value = 0;
   context->i_flag = 1;
   context->z_value = 0;
   context->s = 0xFF;
   // The low byte comes first: 0x00 at 0xFFFC and 0x80 at 0xFFFD start the program at 0x8000.
   // While the pages have no pointers, both default reads give 0 and so would pc.
   context->pc = static_cast<uint16_t>(cpu_read(0xFFFC) | (cpu_read(0xFFFD) << 8));
   context->irq_lines = 0;
   context->irq_delayed = 0;
   context->halted = 0;
   // Leaves no dots to run, while the counter itself goes on from where it was.
   context->cycle_target = context->cycle_counter;
   cpu_forget_unrecognized();
}

// Unlike cpu_init, this does not clear the RAM; only the registers, interrupt lines and halt flag
// start afresh.
void cpu_reset(void)
{
   save_write_sram();
   cpu_reset_registers(&cpu_state);
}

void cpu_exit(void)
{
   save_write_sram();
   save_write_patches();
}

// ---------------------------------------------------------------- interrupts

static bool cpu_is_interrupt_type(int type)
{
   return type >= CPU_INTERRUPT_NMI && type <= CPU_INTERRUPT_LAST;
}

void cpu_interrupt(cpu_context *context, int type)
{
   if (context->halted || !cpu_is_interrupt_type(type))
      return;
   // The line is recorded before the mask is looked at, so a request made while i_flag is set
   // stays pending.
   if (type >= CPU_INTERRUPT_IRQ)
      context->irq_lines |= 1u << (type - CPU_INTERRUPT_IRQ);
   if (type != CPU_INTERRUPT_NMI && (context->irq_lines == 0 || context->i_flag))
      return;

   // Entering an interrupt takes 7 processor cycles, which is 21 dots.
   context->cycle_counter += 21;
   uint8_t *stack = cpu_memory + 0x100;
   // High byte, low byte, then flags, the order in which a return from interrupt pulls them back.
   // With s at 0xFF they land at 0x1FF, 0x1FE and 0x1FD, and s ends at 0xFC.
   stack[context->s--] = static_cast<uint8_t>(context->pc >> 8);
   stack[context->s--] = static_cast<uint8_t>(context->pc);
   // Packed before i_flag is set below, so returning from the interrupt restores the old mask.
   stack[context->s--] = cpu_pack_flags(context, false);

   uint16_t vector = 0xFFFA;
   if (type != CPU_INTERRUPT_NMI) {
      context->irq_lines &= ~1u;
      context->i_flag = 1;
      vector = 0xFFFE;
   }
   context->pc = static_cast<uint16_t>(cpu_read(vector) | (cpu_read(vector + 1) << 8));
}

void cpu_release_line(cpu_context *context, int type)
{
   // Plain IRQ is left out, because its bit is dropped when the interrupt is taken.
   if (type > CPU_INTERRUPT_IRQ && type <= CPU_INTERRUPT_LAST)
      context->irq_lines &= ~(1u << (type - CPU_INTERRUPT_IRQ));
}

void cpu_raise_interrupt(int type) { cpu_interrupt(&cpu_state, type); }

void cpu_clear_interrupt(int type)
{
   if (type == CPU_INTERRUPT_NMI || type == CPU_INTERRUPT_IRQ)
      return;
   cpu_release_line(&cpu_state, type);
}

// ---------------------------------------------------------------- cycles

void cpu_mark_line_start(void) { cpu_line_mark = cpu_state.cycle_target; }

int cpu_cycles_into_line(void)
{
   // The unsigned difference read as signed stays right across a wrap: a mark of 0xFFFFFFF6 and a
   // counter of 20 are 30 dots apart, 10 cycles. It is negative while the counter is still short
   // of the mark.
   return static_cast<int32_t>(cpu_state.cycle_counter - cpu_line_mark) / 3;
}

// The processor-cycle count handed out by cpu_get_cycles follows the dot
// counter by its signed steps, so it does not jump when the 32-bit dot
// counter wraps (2^32 is not a multiple of 3).
static uint32_t cpu_cycles_seen = 0;
static int64_t cpu_cycles_dots = 0;

// Has to follow any jump of the counter that is not elapsed time, or the next cpu_get_cycles would
// count the jump as a step.
static void cpu_cycles_resync(void)
{
   cpu_cycles_seen = cpu_state.cycle_counter;
   cpu_cycles_dots = cpu_state.cycle_counter;
}

int cpu_get_cycles(int rebase)
{
   // A counter going from 0xFFFFFFFE to 4 adds 6 dots, and one that moved back subtracts. This
   // holds as long as the steps between calls stay below 2^31 dots.
   cpu_cycles_dots += static_cast<int32_t>(cpu_state.cycle_counter - cpu_cycles_seen);
   cpu_cycles_seen = cpu_state.cycle_counter;

   int64_t dots = cpu_cycles_dots;
   // Rounds down on both sides of zero, where plain division would round towards it: -4 dots give
   // -2 cycles.
   int64_t cycles = dots >= 0 ? dots / 3 : -((-dots + 2) / 3);
   int result = static_cast<int>(static_cast<uint32_t>(cycles));

   if (rebase) {
      // The gap between target and counter survives the rebase: 1000 and 900 become 100 and 0. The
      // result above was taken before, so it still covers the old count.
      cpu_state.cycle_target -= cpu_state.cycle_counter;
      cpu_state.cycle_counter = 0;
      cpu_cycles_resync();
   }
   return result;
}

// ---------------------------------------------------------------- state

// The chunk: pc, a, x, y, s, P (with bit 4 set), the dot target and
// counter, the interrupt lines, the halt flag, then the 2 KB of internal RAM
// and the 8 KB of work RAM.
bool cpu_save_state(PACKFILE *file, int)
{
   // The fields have no names in the chunk, so cpu_load_state must read them in exactly this order
   // and these widths.
   state_writer out(file);
   const cpu_context &c = cpu_state;
   out.word(c.pc);
   out.byte(c.a);
   out.byte(c.x);
   out.byte(c.y);
   out.byte(c.s);
   out.byte(cpu_pack_flags(&c, true));
   out.dword(c.cycle_target);
   out.dword(c.cycle_counter);
   out.dword(c.irq_lines);
   out.byte(c.halted);
   // 2048 bytes are enough, because the mirrors map onto the same area.
   out.bytes(cpu_memory, 2048);
   out.bytes(cpu_work_ram, sizeof cpu_work_ram);
   return out.close();
}

bool cpu_load_state(PACKFILE *file, int)
{
   state_reader in(file);
   // Starts from the live context, so fields the chunk does not hold, such as irq_delayed, keep
   // their present values.
   cpu_context c = cpu_state;
   c.pc = static_cast<uint16_t>(in.word());
   c.a = static_cast<uint8_t>(in.byte());
   c.x = static_cast<uint8_t>(in.byte());
   c.y = static_cast<uint8_t>(in.byte());
   c.s = static_cast<uint8_t>(in.byte());
   const uint8_t p = static_cast<uint8_t>(in.byte());
   c.cycle_target = in.dword();
   c.cycle_counter = in.dword();
   c.irq_lines = in.dword();
   c.halted = static_cast<uint8_t>(in.byte());
   // The RAM is read into buffers of its own, so a chunk that turns out incomplete leaves the
   // running machine untouched. Being static, they take no stack but are shared between calls.
   static uint8_t ram[2048], work_ram[sizeof cpu_work_ram];
   in.bytes(ram, sizeof ram);
   in.bytes(work_ram, sizeof work_ram);
   if (!in.close())
      return false;

   cpu_unpack_flags(&c, p);
   cpu_state = c;
   std::memcpy(cpu_memory, ram, sizeof ram);
   std::memcpy(cpu_work_ram, work_ram, sizeof work_ram);

   // A gap no run of the frame loop leaves behind (a damaged or foreign file)
   // would stop the processor for a very long time: start afresh at the
   // counter instead.
   const int32_t gap = cpu_dots_left(&cpu_state);
   // A gap of 300 dots is kept; one of 50000 ahead or 9000 behind is dropped.
   if (gap > CPU_MAX_DOTS_AHEAD || gap < -CPU_MAX_DOTS_BEHIND)
      cpu_state.cycle_target = cpu_state.cycle_counter;
   // The loaded counter has no relation to the one seen last, so the running count restarts from
   // it.
   cpu_cycles_resync();
   return true;
}
