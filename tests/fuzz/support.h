// Shared set-up of the fuzz targets and the seed generator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

typedef std::vector<uint8_t> fuzz_bytes;

// Starts Allegro without a display; safe to call more than once.
void fuzz_start_allegro(void);
// A private scratch folder for this process.
const std::string &fuzz_folder(void);
// Writes the bytes to a file in the scratch folder and returns its path.
std::string fuzz_write_file(const std::string &name, const uint8_t *data, size_t size);
// The whole of a file; empty when it cannot be read.
fuzz_bytes fuzz_read_file(const std::string &path);

// A cartridge of our own: two identical 16 KB programme banks, so that
// every board's power-on mapping finds the code at $C000 and the vectors at
// $FFFA, and one character bank. The programme turns on the picture, NMI
// and a pulse tone, fills the name table, and on every frame copies sprites
// by DMA, reads the first joypad and moves the scroll and the pitch. Every
// board gets the same programme ROM, so a state of one board's cartridge
// passes the checks of every other's.
fuzz_bytes fuzz_cartridge_image(int board_number = 0);

// The boards of the board table, by index (0 is "No mapper").
int fuzz_board_count(void);
int fuzz_board_number(int index);

// Loads that cartridge for the board from the scratch folder as "fuzz.nes",
// starts the machine with sound output off and a frame buffer to draw into,
// and runs a few frames. The per-cartridge files (fuzz.qv0, fuzz.qr0, ...)
// go to the scratch folder. Nothing is done when that board's cartridge is
// already running; false when the board refuses the cartridge.
bool fuzz_start_machine(int board_index = 0);
// Runs drawn frames of the machine.
void fuzz_run_frames(int frames);
