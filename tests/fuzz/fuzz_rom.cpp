// Cartridge images through the real loader. The first byte chooses the
// container of the rest: 0 a plain file, 1 gzip (zlib's writer), 2 the only
// member of a ZIP archive (minizip's writer; bit 2 stores it instead of
// deflating), 3 the rest taken as a ZIP archive itself.
#include <allegro.h>
#include <zip.h>
#include <zlib.h>

#include "core/rom.h"
#include "support.h"

namespace {

std::string write_gzip(const uint8_t *data, size_t size)
{
   std::string path = fuzz_folder() + "/image.nes.gz";
   gzFile out = gzopen(path.c_str(), "wb6");
   if (!out)
      std::abort();
   if (size)
      gzwrite(out, data, (unsigned)size);
   gzclose(out);
   return path;
}

std::string write_zip(const uint8_t *data, size_t size, bool stored)
{
   std::string path = fuzz_folder() + "/image.zip";
   std::remove(path.c_str());
   zipFile out = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
   if (!out)
      std::abort();
   zip_fileinfo info = {};
   zipOpenNewFileInZip(out, "image.nes", &info, nullptr, 0, nullptr, 0, nullptr,
                       stored ? 0 : Z_DEFLATED, Z_DEFAULT_COMPRESSION);
   if (size)
      zipWriteInFileInZip(out, data, (unsigned)size);
   zipCloseFileInZip(out);
   zipClose(out, nullptr);
   return path;
}

// What every board relies on: a loaded record has its banks, and every
// masked bank number lands on one of them.
void check_record(const rom &record)
{
   if (!record.prg_data || record.prg_bank_count < 1 || record.prg_bank_count > 255)
      __builtin_trap();
   if (record.chr_bank_count < 0 || record.chr_bank_count > 255 || (record.chr_bank_count > 0 && !record.chr_data))
      __builtin_trap();
   for (int bank = 0; bank < 256; bank++) {
      if (record.prg_bank_map[bank & record.prg_bank_mask] >= record.prg_bank_count)
         __builtin_trap();
      if (record.chr_bank_count > 0 && record.chr_bank_map[bank & record.chr_bank_mask] >= record.chr_bank_count)
         __builtin_trap();
   }
   if (record.file_name[ROM_FILE_NAME_SIZE - 1] != 0)
      __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   fuzz_start_allegro();
   if (size == 0)
      return 0;
   const uint8_t container = data[0];
   data++;
   size--;

   std::string path;
   switch (container & 3) {
   case 0:
      path = fuzz_write_file("image.nes", data, size);
      break;
   case 1:
      path = write_gzip(data, size);
      break;
   case 2:
      path = write_zip(data, size, container & 4);
      break;
   default:
      path = fuzz_write_file("image.zip", data, size);
      break;
   }

   static rom record;
   if (rom_load(path.c_str(), &record) == 0)
      check_record(record);
   rom_free(&record);
   return 0;
}
