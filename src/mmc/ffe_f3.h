// FFE F3xxx (iNES 8): one latch selects a 16 KB programme bank at $8000
// (bits 3-7) and an 8 KB pattern bank (bits 0-2); $C000 keeps bank 1.
#pragma once

#include <cstdint>

#include "mmc/mmc.h"

// The last value written, whole.
extern uint8_t ffe_f3_register;

void ffe_f3_write(uint16_t address, uint8_t value);

extern const mapper mmc_ffe_f3_mapper;
