// Runs a cartridge with sound into the raw dump and reads the dump back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// In a scratch folder with `config` as its settings: starts the cartridge,
// runs `warmup` frames unrecorded (then a hard reset when `reset` is set),
// records `frames` frames, calls `inspect` while the machine still runs, and
// returns the dump's 16-bit samples as signed values (empty on failure).
std::vector<int> test_dump_cartridge(const std::string &path, const char *config, int warmup, bool reset,
                                     int frames, const std::function<void()> &inspect = {});

struct sound_exsound_write {
   uint16_t address;
   uint8_t value;
};

// In a scratch folder with `config` as its settings: starts the sound unit
// with `chips` as its expansion chips, passes the writes to it as a board
// does, records `frames` frames through the per-frame glue and returns the
// dump's 16-bit samples as signed values (empty on failure).
std::vector<int> test_dump_exsound(const char *config, int chips, const std::vector<sound_exsound_write> &writes,
                                   int frames);
