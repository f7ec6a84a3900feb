// Machine-state, replay, patch-list and battery files.
#pragma once

int save_read_sram(void);
int save_write_sram(void);
int save_read_patches(void);
int save_write_patches(void);
