// Sound glue between the machine and the sound core.
#pragma once

#include <allegro.h>
#include <cstdint>

int papu_init(void);
void papu_reset(void);
void papu_exit(void);
void papu_process(void);

uint8_t papu_read(uint16_t address);
void papu_write(uint16_t address, uint8_t value);
void papu_write_exsound(uint16_t address, uint8_t value);
void papu_clear_exsound(void);

// Machine-state chunk; false when the chunk cannot be opened, written or read whole.
bool papu_save_state(PACKFILE *file, int version);
bool papu_load_state(PACKFILE *file, int version);
