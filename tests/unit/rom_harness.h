// Runs a test cartridge that reports through the $6000 protocol: status at
// $6000 (0x80 running, 0x81 "press reset", below 0x80 the result, 0 passed),
// the signature DE B0 61 at $6001-$6003 and zero-terminated text at $6004.
#pragma once

#include <string>

struct rom_harness_result {
   bool started = false;    // the image was loaded and the machine started
   bool signature = false;  // DE B0 61 was seen at $6001
   bool finished = false;   // a result code was written before the frame limit
   int status = -1;         // last status byte seen (with the signature)
   int frames = 0;          // frames run
   int resets = 0;          // reset presses made on request
   std::string text;        // the text at $6004
   std::string error;       // why the image could not be started
};

// Loads the image, starts the machine and runs it for at most `frame_limit`
// frames, pressing reset when the cartridge asks for it.
rom_harness_result rom_harness_run(const std::string &path, int frame_limit);

// Loads the image and starts the machine without running it (for the
// benchmark and for tests that drive the frames themselves); returns false
// with `error` set when the image cannot be started.
bool rom_harness_start(const std::string &path, std::string *error);

// Frees what rom_harness_start took.
void rom_harness_stop(void);

// Reads the protocol's block at $6000 through the map.
bool rom_harness_has_signature(void);
int rom_harness_status(void);
std::string rom_harness_text(void);
