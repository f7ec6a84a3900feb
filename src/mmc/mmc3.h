// MMC3 (iNES 4): 8 KB programme banks, 1 KB and 2 KB pattern banks,
// horizontal or vertical mirroring, and a counter of rendered lines that
// raises a held interrupt line at a programmed line.
#pragma once

#include <cstdint>

#include "mmc/mmc.h"

extern uint8_t mmc3_bank_select;
extern uint8_t mmc3_bank_index;
extern uint8_t mmc3_chr_inversion; // 0 or 4, XORed into the pattern slot numbers
extern int mmc3_prg_swap_address;  // where R6 sits: $8000 or $C000
extern uint8_t mmc3_banks[8];      // R0-R7
extern uint8_t mmc3_a001_value;
extern uint8_t mmc3_irq_counter;
extern uint8_t mmc3_irq_latch;
extern uint8_t mmc3_counter_running;
extern uint8_t mmc3_irq_disabled;

void mmc3_write(uint16_t address, uint8_t value);
int mmc3_clock_line(int line);
void mmc3_update_chr(void);

extern const mapper mmc_mmc3_mapper;
