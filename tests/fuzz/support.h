// Shared set-up of the fuzz targets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Starts Allegro without a display; safe to call more than once.
void fuzz_start_allegro(void);
// A private scratch folder for this process.
const std::string &fuzz_folder(void);
// Writes the bytes to a file in the scratch folder and returns its path.
std::string fuzz_write_file(const std::string &name, const uint8_t *data, size_t size);
