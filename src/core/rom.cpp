// The iNES loader: plain and gzip-compressed images through zlib, the first
// member of a ZIP archive through minizip.
//
// An image is a 16-byte header ("NES" 0x1A, programme bank count, character
// bank count, flags 6 and 7, eight unused bytes), an optional 512-byte
// trainer, the programme ROM in 16 KB banks and the character ROM in 8 KB
// banks, one after another. Whatever follows the character ROM is ignored.
#include "core/rom.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>
#include <zlib.h>

#include "core/ppu_memory.h"
#include "mmc/mmc.h"

rom global_rom;

enum {
   ROM_HEADER_SIZE = 16,
   ROM_TRAINER_SIZE = 512,
   ROM_PRG_BANK_SIZE = 16384,
   ROM_CHR_BANK_SIZE = 8192
};

// ---------------------------------------------------------------- bank maps

void rom_build_bank_map(int count, uint8_t *mask, uint8_t map[256])
{
   std::memset(map, 0, 256);
   if (count < 1) {
      *mask = 0;
      return;
   }
   if (count > 255)
      count = 255;

   int size = 1;
   while (size < count)
      size <<= 1;
   *mask = (uint8_t)(size - 1);

   for (int i = 0; i < count; i++)
      map[i] = (uint8_t)i;

   // A power-of-two board ignores the address lines the ROM lacks. Fill the
   // holes so that every masked bank number lands on a real bank: each set
   // bit k of the shortfall, lowest first, repeats the k entries before it.
   int missing = size - count;
   int next = count;
   for (int k = 1; k <= missing; k <<= 1) {
      if (!(missing & k))
         continue;
      for (int i = 0; i < k; i++, next++)
         map[next] = map[next - k];
   }
}

// ---------------------------------------------------------------- buffers

uint8_t *prg_rom_alloc(rom *record)
{
   rom_build_bank_map(record->prg_bank_count, &record->prg_bank_mask, record->prg_bank_map);
   size_t size = (size_t)(record->prg_bank_count > 0 ? record->prg_bank_count : 0) * ROM_PRG_BANK_SIZE;
   record->prg_data = size ? (uint8_t *)std::malloc(size) : nullptr;
   if (record->prg_data)
      std::memset(record->prg_data, 0xFF, size);
   return record->prg_data;
}

void prg_rom_free(rom *record)
{
   std::free(record->prg_data);
   record->prg_data = nullptr;
}

void rom_free(rom *record)
{
   // The pointers are cleared so that freeing an emptied record again (a
   // closed cartridge, then a new one loaded over it) is harmless.
   std::free(record->trainer_data);
   record->trainer_data = nullptr;
   prg_rom_free(record);
   ppu_free_chr_rom(record);
}

// ---------------------------------------------------------------- loading

// The byte source of one image: a gzip stream (plain files read through it
// unchanged) or the current member of a ZIP archive.
struct rom_reader {
   int (*read)(void *handle, uint8_t *buffer, unsigned length);
   void *handle;
};

// Reads up to length bytes; returns how many arrived (0 on a read error).
static unsigned rom_read(const rom_reader &reader, uint8_t *buffer, unsigned length)
{
   unsigned total = 0;
   while (total < length) {
      int got = reader.read(reader.handle, buffer + total, length - total);
      if (got <= 0)
         break;
      total += (unsigned)got;
   }
   return total;
}

static int rom_read_gz(void *handle, uint8_t *buffer, unsigned length)
{
   return gzread((gzFile)handle, buffer, length);
}

static int rom_read_zip(void *handle, uint8_t *buffer, unsigned length)
{
   return unzReadCurrentFile((unzFile)handle, buffer, length);
}

// Reads header, trainer, programme and character ROM. Returns the codes of a
// plain image (0-5); the source is left open.
static int rom_read_image(const rom_reader &reader, rom *record)
{
   uint8_t header[ROM_HEADER_SIZE] = {};
   if (rom_read(reader, header, ROM_HEADER_SIZE) != ROM_HEADER_SIZE)
      return 1;
   if (header[0] != 0x4E || header[1] != 0x45 || header[2] != 0x53 || header[3] != 0x1A)
      return 1;
   if (header[4] == 0)
      return 2;

   // Some header writers left their signature in bytes 7-15; byte 7 is then
   // no flag byte.
   uint8_t flags_7 = header[7];
   if (flags_7 == 'D' && std::memcmp(header + 8, "iskDude!", 8) == 0)
      flags_7 = 0;

   record->prg_bank_count = header[4];
   record->chr_bank_count = header[5];
   record->header_flags_6 = header[6];
   record->header_flags_7 = flags_7;
   record->mapper_id = (flags_7 & 0xF0) | (header[6] >> 4);

   mmc_find_mapper(record);

   if (header[6] & 0x04) {
      // Zeroed, so a short trainer leaves zeros rather than heap garbage.
      record->trainer_data = (uint8_t *)std::calloc(1, ROM_TRAINER_SIZE);
      if (!record->trainer_data)
         return 3;
      rom_read(reader, record->trainer_data, ROM_TRAINER_SIZE);
   }

   // An image that ends early keeps 0xFF where its bytes are missing.
   if (!prg_rom_alloc(record)) {
      rom_free(record);
      return 4;
   }
   rom_read(reader, record->prg_data, (unsigned)record->prg_bank_count * ROM_PRG_BANK_SIZE);

   if (record->chr_bank_count > 0) {
      if (!ppu_alloc_chr_rom(record)) {
         rom_free(record);
         return 5;
      }
      rom_read(reader, record->chr_data, (unsigned)record->chr_bank_count * ROM_CHR_BANK_SIZE);
   }
   return 0;
}

// What follows a successful read, for both containers.
static void rom_finish_load(rom *record)
{
   record->has_battery = record->header_flags_6 & 0x02;
   if (record->header_flags_6 & 0x08)
      ppu_set_mirroring(PPU_MIRRORING_FOUR_SCREEN);
   else if (record->header_flags_6 & 0x01)
      ppu_set_mirroring(PPU_MIRRORING_VERTICAL);
   else
      ppu_set_mirroring(PPU_MIRRORING_HORIZONTAL);
}

static bool rom_path_is_zip(const char *path)
{
   const char *name = std::strrchr(path, '/');
   name = name ? name + 1 : path;
   const char *dot = std::strrchr(name, '.');
   return dot && strcasecmp(dot + 1, "zip") == 0;
}

const char *rom_path_problem(const char *path)
{
   // Opened without waiting, so that a FIFO is looked at, not read.
   const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
   if (fd < 0)
      return std::strerror(errno);
   struct stat info;
   const char *problem = nullptr;
   if (fstat(fd, &info) != 0)
      problem = std::strerror(errno);
   else if (S_ISDIR(info.st_mode))
      problem = std::strerror(EISDIR);
   else if (!S_ISREG(info.st_mode))
      problem = "Not a regular file";
   close(fd);
   return problem;
}

int rom_load(const char *path, rom *record)
{
   std::memset(record, 0, sizeof *record);
   if (rom_path_problem(path))
      return 1;
   if (rom_path_is_zip(path))
      return rom_load_zip(path, record);

   gzFile file = gzopen(path, "rb");
   if (!file)
      return 1;
   rom_reader reader = {rom_read_gz, file};
   int result = rom_read_image(reader, record);
   gzclose(file);
   if (result != 0)
      return result;

   std::strncpy(record->file_name, path, ROM_FILE_NAME_SIZE - 1);
   record->file_name[ROM_FILE_NAME_SIZE - 1] = 0;
   rom_finish_load(record);
   return 0;
}

int rom_load_zip(const char *path, rom *record)
{
   unzFile archive = unzOpen(path);
   if (!archive)
      return 1;
   // An archive without members has nothing to open.
   if (unzGoToFirstFile(archive) != UNZ_OK || unzOpenCurrentFile(archive) != UNZ_OK) {
      unzClose(archive);
      return 1;
   }

   rom_reader reader = {rom_read_zip, archive};
   int result = rom_read_image(reader, record);
   if (result == 0) {
      // The member's name may be longer than the buffer: keep what fits and
      // terminate it.
      unz_file_info info;
      if (unzGetCurrentFileInfo(archive, &info, record->file_name, ROM_FILE_NAME_SIZE - 1,
                                nullptr, 0, nullptr, 0) != UNZ_OK)
         record->file_name[0] = 0;
      record->file_name[ROM_FILE_NAME_SIZE - 1] = 0;
   }
   unzCloseCurrentFile(archive);
   unzClose(archive);
   if (result != 0)
      return result + 1;

   rom_finish_load(record);
   return 0;
}
