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
// Lets processor dots pass for the sound unit without running the machine
// (the counter runs freely and wraps): an NTSC frame is
// FUZZ_NTSC_FRAME_DOTS of them.
enum { FUZZ_NTSC_FRAME_DOTS = 89342 };
void fuzz_pass_dots(uint32_t dots);

// Inputs of the sound target: a chip mask byte, a settings byte (bits 0-2
// the sample rate, 3-5 the anti-aliasing power, bit 6 8-bit samples, bit 7
// stereo), a layout byte (bits 0-1 the stereo layout, 2-3 the spatial mode,
// 4-7 the filters), then steps of three bytes (operation, a, b):
//   0-4  expansion write of b to the address fuzz_sound_address(a)
//   5    2A03 write of b to $4000 + a % $16
//   6    a * 256 + b processor dots pass
//   7    the frame ends and is rendered; with bit 0 of b the chip mask
//        becomes a, with bit 1 the settings byte becomes a (the output
//        parameters change under the running chips)
enum { FUZZ_SOUND_EXPANSION = 0, FUZZ_SOUND_CONSOLE = 5, FUZZ_SOUND_WAIT = 6, FUZZ_SOUND_FRAME = 7 };
// The expansion register an `a` byte stands for: $4040 + (a & $3F) from
// $C0 up, otherwise one of the chips' registers.
uint16_t fuzz_sound_address(uint8_t a);
// The `a` byte that stands for an address (0 when none does).
uint8_t fuzz_sound_selector(uint16_t address);
