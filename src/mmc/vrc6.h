// Konami VRC6 (iNES 24) and VRC6V (iNES 26, the same chip with address
// lines A0 and A1 exchanged): a 16 KB and an 8 KB programme bank, eight 1 KB
// pattern banks, the mirroring, a line counter that raises an interrupt, and
// expansion sound: every write the board receives also goes to the sound
// unit.
#pragma once

#include <cstdint>

#include "mmc/mmc.h"

extern uint8_t vrc6_swapped; // 1 on VRC6V
extern uint8_t vrc6_prg16;
extern uint8_t vrc6_prg8;
extern uint8_t vrc6_chr[8];
extern uint8_t vrc6_irq_latch;
extern uint8_t vrc6_irq_counter;
extern uint8_t vrc6_irq_control; // bit 0 enable after acknowledge, bit 1 enabled

void vrc6_write(uint16_t address, uint8_t value);
int vrc6_clock_line(int line);
void vrc6_update_prg(int which);

extern const mapper mmc_vrc6_mapper;
extern const mapper mmc_vrc6v_mapper;
