// The processor's view of the sound unit's status ($4015 reads): the four
// length counters and the frame-interrupt flag, kept in step with the
// processor's cycle count (the renderer plays the sound a frame later and
// cannot answer a read made in the middle of one).
#pragma once

#include <cstdint>

struct apu_status_unit {
   int length[4];          // square 1, square 2, triangle, noise: length clocks left
   int halt[4];            // length counters held
   int enabled;            // $4015 bits 0-3
   int five_step;          // $4017 bit 7
   int irq_inhibit;        // $4017 bit 6
   int frame_irq;          // the frame-interrupt flag ($4015 bit 6)
   int position;           // processor cycles into the frame sequence
   int32_t last_cycle;     // cycle count the unit has been brought up to
};

extern apu_status_unit apu_status;

// Length counter loads in half-frame clocks, indexed by bits 3-7 of the
// channel's fourth register.
extern const int apu_status_lengths[32];

void apu_status_reset(int32_t cycle);
// Brings the frame sequence up to the cycle.
void apu_status_advance(int32_t cycle);
// A processor write to $4000-$4017 at the cycle.
void apu_status_write(int32_t cycle, uint16_t address, uint8_t value);
// A processor read of $4015 at the cycle; clears the frame-interrupt flag.
int apu_status_read(int32_t cycle);
