// The $6000-protocol runner. An image goes through the cartridge loader and
// the machine start when the board table knows its board; otherwise it is
// mapped here by a small test-only loader: NROM (16 or 32 KB of programme ROM
// at $8000) and the programme-bank half of MMC1, with the console's work RAM
// at $6000.
#include "rom_harness.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/cpu.h"
#include "core/input.h"
#include "core/machine.h"
#include "core/ppu.h"
#include "core/rom.h"
#include "mmc/mmc.h"

namespace {

// Holds the programme ROM for the test loader only. The processor's read windows point straight
// into its storage, so it must not be resized or cleared while a cartridge is still running.
std::vector<uint8_t> harness_prg;
// True while global_rom holds what rom_load allocated; rom_harness_stop uses it to decide whether
// to call rom_free.
bool harness_uses_loader = false;

// The machine's own loader and start, for boards the table supports.
bool harness_real_loader(const std::string &path)
{
   if (rom_load(path.c_str(), &global_rom) != 0)
      return false;
   // rom_load succeeds even for a board it has no mapper for, so the record has to be given back
   // here before the test loader overwrites global_rom.
   if (!global_rom.mapper) {
      rom_free(&global_rom);
      return false;
   }
   rom_is_loaded = 1;
   if (machine_init() != 0) {
      rom_is_loaded = 0;
      return false;
   }
   harness_uses_loader = true;
   return true;
}

// MMC1's programme side: a five-write serial port, control and bank registers.
struct harness_mmc1 {
   uint8_t shift = 0, count = 0;
   // Bits 2-3 set select mode 3: a switchable bank at $8000 and the last bank fixed at $C000.
   uint8_t control = 0x0C;
   uint8_t prg_bank = 0;
} harness_mmc1_state;

void harness_map_prg_window(unsigned address, size_t offset, size_t size)
{
   // Bank numbers past the end wrap round: with eight 16 KB banks, bank 9 asks for offset 0x24000
   // and gets 0x4000, which is bank 1.
   offset %= harness_prg.size();
   cpu_map_read_window(address, (unsigned)size, harness_prg.data() + offset, cpu_read_mapped);
}

void harness_mmc1_apply(void)
{
   const harness_mmc1 &m = harness_mmc1_state;
   const size_t banks = harness_prg.size() / 0x4000;
   const unsigned bank = m.prg_bank & 0x0F;
   switch ((m.control >> 2) & 3) {
   case 0:
   case 1:
      // The 32 KB modes ignore the lowest bank bit: bank 5 becomes 4, so banks 4 and 5 appear
      // together from offset 0x10000.
      harness_map_prg_window(0x8000, size_t(bank & ~1u) * 0x4000, 0x8000);
      break;
   case 2:
      harness_map_prg_window(0x8000, 0, 0x4000);
      harness_map_prg_window(0xC000, size_t(bank) * 0x4000, 0x4000);
      break;
   default:
      harness_map_prg_window(0x8000, size_t(bank) * 0x4000, 0x4000);
      harness_map_prg_window(0xC000, (banks - 1) * 0x4000, 0x4000);
      break;
   }
}

void harness_mmc1_write(uint16_t address, uint8_t value)
{
   harness_mmc1 &m = harness_mmc1_state;
   // Bit 7 abandons a half-finished serial value and goes back to mode 3, whatever the address;
   // prg_bank keeps its value.
   if (value & 0x80) {
      m.shift = m.count = 0;
      m.control |= 0x0C;
      harness_mmc1_apply();
      return;
   }
   // Bits arrive lowest first: writes of 1, 0, 1, 0, 0 build the value 5.
   m.shift |= (value & 1) << m.count;
   if (++m.count < 5)
      return;
   const uint8_t data = m.shift;
   m.shift = m.count = 0;
   // Only the address of the fifth write chooses the register. Values for $A000-$DFFF are dropped,
   // since this loader keeps no character banks.
   if (address >= 0xE000)
      m.prg_bank = data;
   else if (address < 0xA000)
      m.control = data;
   harness_mmc1_apply();
}

// Returns false so that callers can set the text and leave in one statement; a null `error` is
// accepted.
bool harness_fail(std::string *error, const std::string &text)
{
   if (error)
      *error = text;
   return false;
}

bool harness_test_loader(const std::string &path, std::string *error)
{
   std::FILE *file = std::fopen(path.c_str(), "rb");
   if (!file)
      return harness_fail(error, "cannot open " + path);
   std::vector<uint8_t> image;
   uint8_t buffer[4096];
   size_t got;
   while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
      image.insert(image.end(), buffer, buffer + got);
   std::fclose(file);

   // The size test comes first because the header bytes are indexed directly below.
   if (image.size() < 16 || std::memcmp(image.data(), "NES\x1A", 4) != 0)
      return harness_fail(error, "not an iNES image: " + path);
   const unsigned prg_banks = image[4];
   const unsigned mapper = (image[6] >> 4) | (image[7] & 0xF0);
   // Bit 2 of byte 6 announces a 512-byte trainer between header and programme ROM; it is stepped
   // over.
   const size_t prg_start = 16 + ((image[6] & 0x04) ? 512 : 0);
   const size_t prg_size = size_t(prg_banks) * 0x4000;
   // Zero banks would make the modulo in harness_map_prg_window divide by zero, and a short image
   // would send the copy below past its end.
   if (prg_banks == 0 || image.size() < prg_start + prg_size)
      return harness_fail(error, "truncated image: " + path);
   if (mapper != 0 && mapper != 1)
      return harness_fail(error, "the test loader maps boards 0 and 1 only: " + path);
   if (mapper == 0 && prg_banks > 2)
      return harness_fail(error, "NROM image with more than 32 KB: " + path);

   harness_prg.assign(image.begin() + prg_start, image.begin() + prg_start + prg_size);

   // No battery, no trainer, no patch list: nothing is read from or written
   // to disk on the cartridge's behalf.
   global_rom = rom();
   rom_is_loaded = 0;
   cpu_build_memory_map();
   if (mapper == 0) {
      harness_map_prg_window(0x8000, 0, 0x4000);
      // A 16 KB image shows its single bank again at $C000; a 32 KB one shows its second half.
      harness_map_prg_window(0xC000, prg_size > 0x4000 ? 0x4000 : 0, 0x4000);
      for (unsigned page = 16; page < 32; page++)
         cpu_map_write_window(page * CPU_PAGE_SIZE, CPU_PAGE_SIZE, cpu_scratch_write, cpu_write_mapped);
   } else {
      // Registers left by an earlier cartridge must not choose the first banks of this one.
      harness_mmc1_state = harness_mmc1();
      harness_mmc1_apply();
      cpu_map_write_window(0x8000, 0x8000, nullptr, harness_mmc1_write);
   }
   cpu_init();
   ppu_init();
   input_reset();
   // Reset comes last: a 6502 takes its start address from $FFFC, so the programme windows must
   // already be in place.
   cpu_reset();
   return true;
}

} // namespace

bool rom_harness_start(const std::string &path, std::string *error)
{
   // Releases an earlier cartridge first, so starting twice in a row needs no stop in between.
   rom_harness_stop();
   machine_render_frame = 0;
   machine_type = MACHINE_TYPE_NTSC;
   if (harness_real_loader(path))
      return true;
   return harness_test_loader(path, error);
}

void rom_harness_stop(void)
{
   // Does nothing harmful when no cartridge was started: the flag is false and the vector is
   // empty.
   if (harness_uses_loader)
      rom_free(&global_rom);
   harness_uses_loader = false;
   harness_prg.clear();
   rom_is_loaded = 0;
}

bool rom_harness_has_signature(void)
{
   return cpu_read(0x6001) == 0xDE && cpu_read(0x6002) == 0xB0 && cpu_read(0x6003) == 0x61;
}

int rom_harness_status(void) { return cpu_read(0x6000); }

std::string rom_harness_text(void)
{
   std::string text;
   // Text without a terminator ends at $7FFF, the last byte before programme ROM.
   for (unsigned address = 0x6004; address < 0x8000; address++) {
      const uint8_t c = cpu_read(static_cast<uint16_t>(address));
      if (c == 0)
         break;
      text += static_cast<char>(c);
   }
   return text;
}

rom_harness_result rom_harness_run(const std::string &path, int frame_limit)
{
   // The cartridges ask for the press to come at least 100 ms after $81.
   const int reset_delay_frames = 10;

   rom_harness_result result;
   if (!rom_harness_start(path, &result.error))
      return result;
   result.started = true;

   // The frame in which $81 was first seen, or -1 while no press is due. Seen at frame 40, the
   // press comes at frame 50.
   int reset_requested_at = -1;
   for (result.frames = 0; result.frames < frame_limit;) {
      machine_emulate_frame();
      result.frames++;
      // Until the signature is there, $6000 may hold anything, so the status byte is not looked
      // at.
      if (!rom_harness_has_signature())
         continue;
      result.signature = true;
      result.status = rom_harness_status();
      if (result.status == 0x80)
         continue;
      if (result.status == 0x81) {
         if (reset_requested_at < 0) {
            reset_requested_at = result.frames;
         } else if (result.frames - reset_requested_at >= reset_delay_frames) {
            cpu_reset();
            result.resets++;
            reset_requested_at = -1;
         }
         continue;
      }
      if (result.status < 0x80) {
         result.finished = true;
         break;
      }
   }
   // Must come before the stop, which takes the cartridge away. It is also read when the frame
   // limit ran out, so an unfinished run still reports its text.
   result.text = rom_harness_text();
   rom_harness_stop();
   return result;
}
