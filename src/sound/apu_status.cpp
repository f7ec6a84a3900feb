// The processor-side status of the sound unit: length counters and the
// frame sequencer's interrupt flag, advanced lazily to the cycle of each
// register access.
#include "sound/apu_status.h"

#include <cstring>

#include "sound/apu.h"

apu_status_unit apu_status;

// Twice the note lengths in frames: the sequencer clocks the length
// counters twice a frame.
const int apu_status_lengths[32] = {
   10, 254, 20, 2, 40, 4, 80, 6, 160, 8, 60, 10, 14, 12, 26, 14,
   12, 16, 24, 18, 48, 20, 96, 22, 192, 24, 72, 26, 16, 28, 32, 30,
};

// The frame sequence in processor cycles after a $4017 write. The 4-step
// sequence clocks the length counters at 14913 and 29829 and raises the
// frame interrupt over its last three cycles; the 5-step sequence clocks
// them at 14913 and 37281 and never interrupts.
struct apu_status_event {
   int cycle;
   int half_frame;
   int irq;
};

static const apu_status_event apu_status_four_step[] = {
   {14913, 1, 0}, {29828, 0, 1}, {29829, 1, 1}, {29830, 0, 1},
};
static const int apu_status_four_step_period = 29830;
static const apu_status_event apu_status_five_step[] = {
   {14913, 1, 0}, {37281, 1, 0},
};
static const int apu_status_five_step_period = 37282;

// Longer gaps (no register touched for over a second) only need the
// counters' final state, which a second of clocks already reaches.
static const int apu_status_max_gap = 2000000;

void apu_status_reset(int32_t cycle)
{
   std::memset(&apu_status, 0, sizeof apu_status);
   apu_status.last_cycle = cycle;
}

static void apu_status_half_frame(void)
{
   for (int i = 0; i < 4; i++)
      if (!apu_status.halt[i] && apu_status.length[i] > 0)
         apu_status.length[i]--;
}

// Runs the sequence from its position for `cycles` cycles.
static void apu_status_run(int cycles)
{
   while (cycles > 0) {
      const apu_status_event *events = apu_status.five_step ? apu_status_five_step : apu_status_four_step;
      int count = apu_status.five_step ? 2 : 4;
      int period = apu_status.five_step ? apu_status_five_step_period : apu_status_four_step_period;

      // The next event after the position, or the wrap of the sequence.
      int target = period;
      const apu_status_event *next = nullptr;
      for (int i = 0; i < count; i++) {
         if (events[i].cycle > apu_status.position) {
            target = events[i].cycle;
            next = &events[i];
            break;
         }
      }
      int step = target - apu_status.position;
      if (step > cycles) {
         apu_status.position += cycles;
         return;
      }
      cycles -= step;
      apu_status.position = target;
      if (next) {
         if (next->half_frame)
            apu_status_half_frame();
         if (next->irq && !apu_status.irq_inhibit)
            apu_status.frame_irq = 1;
      }
      if (apu_status.position >= period)
         apu_status.position -= period;
   }
}

void apu_status_advance(int32_t cycle)
{
   int32_t gap = (int32_t)((uint32_t)cycle - (uint32_t)apu_status.last_cycle);
   apu_status.last_cycle = cycle;
   if (gap <= 0)
      return;
   apu_status_run(gap > apu_status_max_gap ? apu_status_max_gap : gap);
}

void apu_status_write(int32_t cycle, uint16_t address, uint8_t value)
{
   apu_status_advance(cycle);
   switch (address) {
   case 0x4000: case 0x4004: case 0x400C:
      apu_status.halt[(address - 0x4000) >> 2] = (value >> 5) & 1;
      break;
   case 0x4008:
      apu_status.halt[2] = (value >> 7) & 1;
      break;
   case 0x4003: case 0x4007: case 0x400B: case 0x400F: {
      int channel = (address - 0x4000) >> 2;
      if (apu_status.enabled & (1 << channel))
         apu_status.length[channel] = apu_status_lengths[value >> 3];
      break;
   }
   case 0x4015:
      apu_status.enabled = value & 0x0F;
      for (int i = 0; i < 4; i++)
         if (!(value & (1 << i)))
            apu_status.length[i] = 0;
      break;
   case 0x4017:
      apu_status.five_step = (value >> 7) & 1;
      apu_status.irq_inhibit = (value >> 6) & 1;
      if (apu_status.irq_inhibit)
         apu_status.frame_irq = 0;
      apu_status.position = 0;
      // Entering the 5-step sequence clocks the length counters at once.
      if (apu_status.five_step)
         apu_status_half_frame();
      break;
   default:
      break;
   }
}

int apu_status_read(int32_t cycle)
{
   apu_status_advance(cycle);
   int result = 0;
   for (int i = 0; i < 4; i++)
      if (apu_status.length[i] > 0)
         result |= 1 << i;
   if (apu_status.frame_irq)
      result |= 0x40;
   apu_status.frame_irq = 0;
   return result;
}
