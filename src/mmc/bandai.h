// Bandai (iNES 16): eight 1 KB pattern banks, one 16 KB programme bank, the
// mirroring, and a 16-bit down-counter of processor cycles that raises an
// interrupt once when it runs out. The registers answer anywhere in
// $6000-$FFFF, decoded by the low four address bits.
#pragma once

#include <cstdint>

#include "mmc/mmc.h"

extern uint8_t bandai_chr[8];
extern uint8_t bandai_prg;
extern uint16_t bandai_irq_latch;
extern int bandai_irq_counter;
extern uint8_t bandai_irq_enabled;

void bandai_write(uint16_t address, uint8_t value);
int bandai_clock_line(int line);

extern const mapper mmc_bandai_mapper;
