// Minimal cartridge loader: no image format is understood yet.
#include "core/rom.h"

rom global_rom;

int rom_load(const char *, rom *) { return 1; }
void rom_free(rom *) {}
