// The iNES loader: containers, header decoding, bad input and bank maps.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "cart_fixture.h"
#include "core/ppu_memory.h"
#include "core/rom.h"
#include "mmc/mmc.h"

namespace {

// Ties a rom record to a scope, so that a failed ASSERT in a test still frees it. The destructor
// calls rom_free even after a failed load, which relies on rom_load clearing the record before
// anything can fail. Loading also sets the PPU's global mirroring, so with several of these alive
// the last one loaded decides it.
struct loaded_rom {
   rom record;
   int code;
   loaded_rom(const std::string &path) { code = rom_load(path.c_str(), &record); }
   ~loaded_rom() { rom_free(&record); }
};

// Every field that describes the image, everything but the file name.
void expect_same_record(const rom &a, const rom &b)
{
   // Compared as pointers: both records must name the very same board entry, not merely one that
   // looks alike.
   EXPECT_EQ(a.mapper, b.mapper);
   EXPECT_EQ(a.prg_bank_count, b.prg_bank_count);
   EXPECT_EQ(a.chr_bank_count, b.chr_bank_count);
   EXPECT_EQ(a.header_flags_6, b.header_flags_6);
   EXPECT_EQ(a.header_flags_7, b.header_flags_7);
   EXPECT_EQ(a.mapper_id, b.mapper_id);
   EXPECT_EQ(a.has_battery, b.has_battery);
   EXPECT_EQ(a.prg_bank_mask, b.prg_bank_mask);
   EXPECT_EQ(a.chr_bank_mask, b.chr_bank_mask);
   EXPECT_EQ(0, std::memcmp(a.prg_bank_map, b.prg_bank_map, 256));
   EXPECT_EQ(0, std::memcmp(a.chr_bank_map, b.chr_bank_map, 256));
   // The ASSERT keeps the memcmp below away from a null pointer. It only leaves this helper; the
   // calling test goes on.
   ASSERT_EQ(a.trainer_data == nullptr, b.trainer_data == nullptr);
   if (a.trainer_data) {
      EXPECT_EQ(0, std::memcmp(a.trainer_data, b.trainer_data, 512));
   }
   ASSERT_TRUE(a.prg_data && b.prg_data);
   EXPECT_EQ(0, std::memcmp(a.prg_data, b.prg_data, (size_t)a.prg_bank_count * 16384));
   ASSERT_EQ(a.chr_data == nullptr, b.chr_data == nullptr);
   if (a.chr_data) {
      EXPECT_EQ(0, std::memcmp(a.chr_data, b.chr_data, (size_t)a.chr_bank_count * 8192));
   }
}

} // namespace

TEST(RomLoad, PlainGzipAndZipGiveTheSameRecord)
{
   cart_folder folder;
   // Trainer, battery, vertical mirroring, 3 PRG and 2 CHR banks, mapper 0.
   cart_bytes image = cart_image(3, 2, 0x07, 0x00);
   std::string plain = folder.write_plain("game.nes", image);
   std::string gzip = folder.write_gzip("game.nes.gz", image);
   // The archive holds two cartridges, and the checks on `c` expect the first member, so the order
   // of this list matters.
   std::string zip = folder.write_zip("game.zip", {{"games/Game (U).nes", image}, {"other.nes", cart_image(1, 0)}});
   // The upper-case extension checks that an archive is recognised whatever the case of its name.
   std::string upper = folder.write_zip("GAME.ZIP", {{"upper.nes", image}});

   loaded_rom a(plain), b(gzip), c(zip), d(upper);
   ASSERT_EQ(0, a.code);
   ASSERT_EQ(0, b.code);
   ASSERT_EQ(0, c.code);
   ASSERT_EQ(0, d.code);

   // The plain load itself is right.
   EXPECT_EQ(3, a.record.prg_bank_count);
   EXPECT_EQ(2, a.record.chr_bank_count);
   EXPECT_EQ(0, a.record.mapper_id);
   EXPECT_EQ(&mmc_none_mapper, a.record.mapper);
   // The field keeps the header bit itself, 0x02, not a plain 1.
   EXPECT_EQ(2, a.record.has_battery);
   ASSERT_NE(nullptr, a.record.trainer_data);
   EXPECT_EQ(0, std::memcmp(a.record.trainer_data, image.data() + 16, 512));
   EXPECT_EQ(0, std::memcmp(a.record.prg_data, image.data() + 16 + 512, 3 * 16384));
   // After the 16-byte header, 512-byte trainer and 3 * 16384 bytes of PRG, the character ROM
   // starts at offset 49680.
   EXPECT_EQ(0, std::memcmp(a.record.chr_data, image.data() + 16 + 512 + 3 * 16384, 2 * 8192));
   EXPECT_NE(nullptr, a.record.chr_decoded);
   EXPECT_NE(nullptr, a.record.chr_opacity);
   EXPECT_EQ(0u, a.record.trainer_checksum);
   // All four loads decode the same flags, so the global mirroring can be checked after the last
   // of them.
   EXPECT_EQ(PPU_MIRRORING_VERTICAL, ppu_get_mirroring());

   expect_same_record(a.record, b.record);
   expect_same_record(a.record, c.record);
   expect_same_record(a.record, d.record);

   EXPECT_STREQ(plain.c_str(), a.record.file_name);
   EXPECT_STREQ(gzip.c_str(), b.record.file_name);
   // For an archive the record carries the member's name, folder included, and not the path of the
   // archive.
   EXPECT_STREQ("games/Game (U).nes", c.record.file_name);
   EXPECT_STREQ("upper.nes", d.record.file_name);
}

TEST(RomLoad, HeaderDecoding)
{
   struct header_case {
      const char *what;
      uint8_t flags_6, flags_7;
      // Writes "iskDude!" into bytes 8-15, which together with the 'D' in byte 7 spells the junk
      // text some old images carry in their header.
      bool disk_dude;
      int mapper_id;
      // Byte 7 as the record keeps it. For the junk header it is 0, so the mapper is 0x01; the
      // same 'D' (0x44) on its own stays and adds its high nibble, giving 0x41.
      uint8_t stored_flags_7;
      int mirroring;
      uint8_t battery;
   } cases[] = {
      {"horizontal, mapper 0", 0x00, 0x00, false, 0, 0x00, PPU_MIRRORING_HORIZONTAL, 0},
      {"vertical with trainer", 0x05, 0x00, false, 0, 0x00, PPU_MIRRORING_VERTICAL, 0},
      {"four-screen wins over bit 0", 0x09, 0x00, false, 0, 0x00, PPU_MIRRORING_FOUR_SCREEN, 0},
      {"mapper from both nibbles", 0x12, 0x40, false, 0x41, 0x40, PPU_MIRRORING_HORIZONTAL, 2},
      {"junk header drops byte 7", 0x10, 'D', true, 0x01, 0x00, PPU_MIRRORING_HORIZONTAL, 0},
      {"a D alone is a flag byte", 0x10, 'D', false, 0x41, 'D', PPU_MIRRORING_HORIZONTAL, 0},
   };
   cart_folder folder;
   for (const header_case &c : cases) {
      SCOPED_TRACE(c.what);
      cart_bytes image = cart_image(1, 1, c.flags_6, c.flags_7);
      if (c.disk_dude)
         std::memcpy(image.data() + 8, "iskDude!", 8);
      // A mirroring that no case expects, so a loader that left it alone would fail every case
      // instead of passing on the previous one's setting.
      ppu_set_mirroring(PPU_MIRRORING_ONE_SCREEN_C);
      loaded_rom loaded(folder.write_plain("header.nes", image));
      ASSERT_EQ(0, loaded.code);
      EXPECT_EQ(c.mapper_id, loaded.record.mapper_id);
      EXPECT_EQ(c.stored_flags_7, loaded.record.header_flags_7);
      EXPECT_EQ(c.flags_6, loaded.record.header_flags_6);
      EXPECT_EQ(c.mirroring, ppu_get_mirroring());
      EXPECT_EQ(c.battery, loaded.record.has_battery);
      EXPECT_EQ((c.flags_6 & 4) != 0, loaded.record.trainer_data != nullptr);
   }
}

TEST(RomLoad, WithoutCharacterRom)
{
   cart_folder folder;
   loaded_rom loaded(folder.write_plain("chr_ram.nes", cart_image(2, 0)));
   ASSERT_EQ(0, loaded.code);
   EXPECT_EQ(nullptr, loaded.record.chr_data);
   EXPECT_EQ(nullptr, loaded.record.chr_decoded);
   EXPECT_EQ(nullptr, loaded.record.chr_opacity);
   // A mask of 0 sends every bank number to entry 0, the same mask a single bank would have.
   EXPECT_EQ(0, loaded.record.chr_bank_mask);
   EXPECT_EQ(0u, loaded.record.chr_checksum);
   EXPECT_EQ(1, loaded.record.prg_bank_mask);
}

// Bad and odd input: each gives its code, and nothing reads or writes out
// of bounds (this table also runs under AddressSanitizer).
TEST(RomLoad, BadInputTable)
{
   cart_folder folder;
   cart_bytes good = cart_image(2, 1);
   cart_bytes with_trainer = cart_image(1, 1, 0x04);
   // Longer than the record's name field, to force the cut that the long-name case checks.
   std::string long_name(1400, 'n');
   long_name.replace(long_name.size() - 4, 4, ".nes");

   // Takes the image by value, so each case damages its own copy and `good` stays intact for the
   // comparisons.
   auto bytes_with = [](cart_bytes bytes, size_t at, uint8_t value) {
      bytes[at] = value;
      return bytes;
   };
   auto cut = [](cart_bytes bytes, size_t size) {
      bytes.resize(size);
      return bytes;
   };
   cart_bytes trailing = good;
   trailing.insert(trailing.end(), 3000, 0xEE);
   // A gzip signature and header followed by data that is no deflate stream.
   cart_bytes corrupt_gzip = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3};
   // The first byte, 0xFF, already breaks the stream: its low three bits announce a final block of
   // type 3, which deflate reserves.
   for (int i = 0; i < 64; i++)
      corrupt_gzip.push_back((uint8_t)(0xFF - i * 3));

   struct bad_case {
      const char *what;
      // A function rather than a ready path, so each file is written only when its case runs.
      std::function<std::string()> make;
      // The same fault has a different code in an archive: a bad header gives 1 from a plain file
      // and 2 from a ZIP, zero PRG banks 2 and 3.
      int code;
      // Looks at the record after a load that returned 0; null where the code says it all.
      std::function<void(const rom &)> check;
   };
   const bad_case cases[] = {
      {"missing file", [&] { return folder.path + "/absent.nes"; }, 1, nullptr},
      {"missing archive", [&] { return folder.path + "/absent.zip"; }, 1, nullptr},
      {"3-byte file", [&] { return folder.write_plain("three.nes", {'N', 'E', 'S'}); }, 1, nullptr},
      {"empty file", [&] { return folder.write_plain("empty.nes", {}); }, 1, nullptr},
      {"header cut at 10 bytes", [&] { return folder.write_plain("short.nes", cut(good, 10)); }, 1, nullptr},
      {"NES then another byte", [&] { return folder.write_plain("magic.nes", bytes_with(good, 3, 0x1B)); }, 1, nullptr},
      {"zero PRG banks", [&] { return folder.write_plain("zero.nes", bytes_with(good, 4, 0)); }, 2, nullptr},
      {"corrupt gzip", [&] { return folder.write_plain("corrupt.nes.gz", corrupt_gzip); }, 1, nullptr},
      {"empty ZIP", [&] { return folder.write_zip("empty.zip", {}); }, 1, nullptr},
      {"not a ZIP at all", [&] { return folder.write_plain("text.zip", good); }, 1, nullptr},
      {"ZIP whose first member is a folder",
       [&] { return folder.write_zip("folder.zip", {{"roms/", {}}, {"roms/game.nes", good}}); }, 2, nullptr},
      {"ZIP member with bad magic", [&] { return folder.write_zip("magic.zip", {{"m.nes", bytes_with(good, 0, 'M')}}); }, 2, nullptr},
      {"ZIP member with a short header", [&] { return folder.write_zip("short.zip", {{"s.nes", cut(good, 5)}}); }, 2, nullptr},
      {"ZIP member with zero PRG banks", [&] { return folder.write_zip("zero.zip", {{"z.nes", bytes_with(good, 4, 0)}}); }, 3, nullptr},
      {"1,400-character member name", [&] { return folder.write_zip("long.zip", {{long_name, good}}); }, 0,
       [&](const rom &r) {
          // 1023 characters and the terminator: the name is cut, not refused.
          EXPECT_EQ(1023u, strnlen(r.file_name, sizeof r.file_name));
          EXPECT_EQ(0, std::memcmp(r.file_name, long_name.data(), 1023));
       }},
      {"truncated PRG", [&] { return folder.write_plain("short_prg.nes", cut(good, 16 + 20000)); }, 0,
       [&](const rom &r) {
          EXPECT_EQ(0, std::memcmp(r.prg_data, good.data() + 16, 20000));
          // The file ends inside the second PRG bank. The rest of that bank and the whole
          // character ROM keep the 0xFF they were filled with, and the load still succeeds.
          for (size_t i = 20000; i < 2 * 16384; i++)
             ASSERT_EQ(0xFF, r.prg_data[i]) << "PRG byte " << i;
          for (size_t i = 0; i < 8192; i++)
             ASSERT_EQ(0xFF, r.chr_data[i]) << "CHR byte " << i;
       }},
      {"truncated CHR", [&] { return folder.write_gzip("short_chr.nes.gz", cut(good, 16 + 2 * 16384 + 100)); }, 0,
       [&](const rom &r) {
          EXPECT_EQ(0, std::memcmp(r.prg_data, good.data() + 16, 2 * 16384));
          EXPECT_EQ(0, std::memcmp(r.chr_data, good.data() + 16 + 2 * 16384, 100));
          for (size_t i = 100; i < 8192; i++)
             ASSERT_EQ(0xFF, r.chr_data[i]) << "CHR byte " << i;
       }},
      {"truncated CHR in a ZIP", [&] { return folder.write_zip("short_chr.zip", {{"c.nes", cut(good, 16 + 2 * 16384 + 1)}}); }, 0,
       [&](const rom &r) {
          // The cut leaves exactly one character byte, so byte 0 comes from the file and byte 1 is
          // already filler.
          EXPECT_EQ(good[16 + 2 * 16384], r.chr_data[0]);
          EXPECT_EQ(0xFF, r.chr_data[1]);
          EXPECT_EQ(0xFF, r.chr_data[8191]);
       }},
      {"truncated trainer", [&] { return folder.write_plain("short_trainer.nes", cut(with_trainer, 16 + 100)); }, 0,
       [&](const rom &r) {
          ASSERT_NE(nullptr, r.trainer_data);
          EXPECT_EQ(0, std::memcmp(r.trainer_data, with_trainer.data() + 16, 100));
          // A short trainer is padded with zeros, unlike the ROM areas, which are padded with
          // 0xFF.
          for (int i = 100; i < 512; i++)
             ASSERT_EQ(0, r.trainer_data[i]) << "trainer byte " << i;
          EXPECT_EQ(0xFF, r.prg_data[0]);
       }},
      {"trailing data", [&] { return folder.write_plain("trailing.nes", trailing); }, 0,
       [&](const rom &r) {
          EXPECT_EQ(0, std::memcmp(r.prg_data, good.data() + 16, 2 * 16384));
          EXPECT_EQ(0, std::memcmp(r.chr_data, good.data() + 16 + 2 * 16384, 8192));
       }},
      {"unsupported mapper 22", [&] { return folder.write_plain("vrc2.nes", cart_image(2, 1, 0x60, 0x10)); }, 0,
       [&](const rom &r) {
          // 0x60 gives the low nibble 6 and 0x10 the high nibble 1: 0x16 is 22. An unknown board
          // is no load error; callers have to test `mapper` for null themselves.
          EXPECT_EQ(22, r.mapper_id);
          EXPECT_EQ(nullptr, r.mapper);
       }},
   };
   for (const bad_case &c : cases) {
      SCOPED_TRACE(c.what);
      loaded_rom loaded(c.make());
      EXPECT_EQ(c.code, loaded.code);
      // After a failed load the data pointers may be null, so the check must not touch them.
      if (c.check && loaded.code == 0)
         c.check(loaded.record);
   }
}

// Paths that name nothing a cartridge can be read from are refused at once,
// with the reason; a FIFO without a writer is refused, never waited on.
TEST(RomLoad, PathsThatAreNoFileToRead)
{
   cart_folder folder;
   const std::string good = folder.write_plain("good.nes", cart_image(1, 1));
   const std::string fifo = folder.path + "/fifo.nes";
   // With no writer, an ordinary blocking open of this FIFO for reading would hang the test.
   ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
   ASSERT_EQ(mkdir((folder.path + "/folder.nes").c_str(), 0700), 0);
   ASSERT_EQ(mkdir((folder.path + "/folder.zip").c_str(), 0700), 0);

   // The reasons are copied into strings because a later strerror call may overwrite the text an
   // earlier one returned.
   const struct { std::string path; std::string reason; } cases[] = {
      {folder.path + "/absent.nes", std::strerror(ENOENT)},
      {folder.path + "/folder.nes", std::strerror(EISDIR)},
      {folder.path + "/folder.zip", std::strerror(EISDIR)},
      {fifo, "Not a regular file"},
      {"/dev/null", "Not a regular file"},
      {good + "/inside.nes", std::strerror(ENOTDIR)},
   };
   for (const auto &c : cases) {
      SCOPED_TRACE(c.path);
      const char *problem = rom_path_problem(c.path.c_str());
      ASSERT_NE(problem, nullptr);
      EXPECT_EQ(std::string(problem), c.reason);
      // The loader must refuse the same path by itself, without anyone having asked
      // rom_path_problem first.
      loaded_rom loaded(c.path);
      EXPECT_EQ(loaded.code, 1);
   }
   // Null means no objection; without this line a function that refused everything would pass.
   EXPECT_EQ(rom_path_problem(good.c_str()), nullptr);
}

// A file that open() refuses: one without read permission, or for root (who
// reads any file) a write-only kernel attribute, which the kernel refuses to
// open for reading even to root.
TEST(RomLoad, UnreadableFileIsRefusedWithTheReason)
{
   cart_folder folder;
   std::string path = folder.write_plain("locked.nes", cart_image(1, 1));
   ASSERT_EQ(chmod(path.c_str(), 0), 0);
   // Permission bits do not stop root, so the locked file would simply open and prove nothing.
   if (geteuid() == 0) {
      path = "/sys/bus/cpu/uevent";
      struct stat info;
      // If anyone may read the attribute, or it does not exist, the refusal cannot be provoked
      // here.
      if (stat(path.c_str(), &info) != 0 || (info.st_mode & 0444) != 0)
         GTEST_SKIP() << "running as root, and no write-only kernel attribute to try";
   }
   const char *problem = rom_path_problem(path.c_str());
   ASSERT_NE(problem, nullptr);
   EXPECT_EQ(std::string(problem), std::strerror(EACCES));
   loaded_rom loaded(path);
   EXPECT_EQ(loaded.code, 1);
}

TEST(RomLoad, FreeingTwiceIsHarmless)
{
   cart_folder folder;
   rom record;
   ASSERT_EQ(0, rom_load(folder.write_plain("twice.nes", cart_image(1, 1, 0x04)).c_str(), &record));
   rom_free(&record);
   // Nulled pointers are what make the second call harmless: it finds nothing left to release.
   EXPECT_EQ(nullptr, record.prg_data);
   EXPECT_EQ(nullptr, record.trainer_data);
   EXPECT_EQ(nullptr, record.chr_data);
   // Nothing is compared after this call; a double free would show as a crash or a sanitizer
   // report.
   rom_free(&record);
}

TEST(RomLoad, LoadClearsTheRecordFirst)
{
   cart_folder folder;
   rom record;
   // Fills the pointers with junk. A load that failed without clearing them would leave rom_free,
   // as loaded_rom calls it, to free addresses that were never allocated.
   std::memset(&record, 0x77, sizeof record);
   // Fails before anything is allocated, so freeing is not needed.
   EXPECT_EQ(1, rom_load(folder.write_plain("junk.nes", {'J', 'U', 'N', 'K'}).c_str(), &record));
   EXPECT_EQ(nullptr, record.prg_data);
   EXPECT_EQ(nullptr, record.trainer_data);
   EXPECT_EQ(0, record.file_name[0]);
}

// ---------------------------------------------------------------- bank maps

TEST(RomBankMap, Examples)
{
   struct map_case {
      int count;
      uint8_t mask;
      // The expected entries from 0 up to the mask; the test wants zero in the rest of the 256.
      std::vector<uint8_t> head;
   } cases[] = {
      {1, 0, {0}},
      {2, 1, {0, 1}},
      {3, 3, {0, 1, 2, 2}},
      {5, 7, {0, 1, 2, 3, 4, 4, 4, 4}},
      {6, 7, {0, 1, 2, 3, 4, 5, 4, 5}},
      {10, 15, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 8, 9, 8, 9, 8, 9}},
   };
   for (const map_case &c : cases) {
      SCOPED_TRACE(c.count);
      // Mask and map start as 0xAA, so an entry that the function never writes does not pass for a
      // zero.
      uint8_t mask = 0xAA;
      uint8_t map[256];
      std::memset(map, 0xAA, sizeof map);
      // Numbers past the last bank repeat the tail of the ROM. Six banks are four and two, so 6
      // and 7 show 4 and 5 again; ten are eight and two, so 10-15 repeat 8 and 9; with three,
      // entry 3 shows bank 2.
      rom_build_bank_map(c.count, &mask, map);
      EXPECT_EQ(c.mask, mask);
      for (size_t i = 0; i < c.head.size(); i++)
         EXPECT_EQ(c.head[i], map[i]) << "entry " << i;
      for (size_t i = c.head.size(); i < 256; i++)
         ASSERT_EQ(0, map[i]) << "entry " << i;
   }

   uint8_t mask;
   uint8_t map[256];
   rom_build_bank_map(255, &mask, map);
   EXPECT_EQ(255, mask);
   for (int i = 0; i < 255; i++)
      ASSERT_EQ(i, map[i]);
   // With 255 banks the mask covers the whole table, and the only number without a bank of its own
   // repeats the last one.
   EXPECT_EQ(254, map[255]);
}

// Every count: a masked bank number always lands on a bank that exists, and
// the existing banks map onto themselves.
TEST(RomBankMap, EveryMaskedBankExists)
{
   for (int count = 1; count <= 255; count++) {
      uint8_t mask;
      uint8_t map[256];
      rom_build_bank_map(count, &mask, map);
      ASSERT_EQ(0, (mask + 1) & mask) << count << " banks: mask not a power of two less one";
      ASSERT_GE(mask + 1, count);
      // Together with the two checks above this demands the smallest mask that fits: for 5 banks 7
      // passes, as 8 < 10, but 15 would not.
      ASSERT_LT(mask + 1, 2 * count) << count;
      for (int bank = 0; bank < 256; bank++) {
         // The order in which bank numbers are meant to be looked up: mask first, then map.
         // Entries above the mask are never reached this way.
         int entry = map[bank & mask];
         ASSERT_LT(entry, count) << count << " banks, bank " << bank;
         if (bank < count) {
            ASSERT_EQ(bank, entry);
         }
      }
   }
}

TEST(RomBankMap, AllocationBuildsTheMaps)
{
   rom record = {};
   // The counts must be set before the two allocations, which take both the sizes and the maps
   // from them.
   record.prg_bank_count = 3;
   record.chr_bank_count = 6;
   ASSERT_NE(nullptr, prg_rom_alloc(&record));
   ASSERT_NE(nullptr, ppu_alloc_chr_rom(&record));
   EXPECT_EQ(3, record.prg_bank_mask);
   EXPECT_EQ(2, record.prg_bank_map[3]);
   EXPECT_EQ(7, record.chr_bank_mask);
   EXPECT_EQ(5, record.chr_bank_map[7]);
   // The last byte of each area shows that fresh memory is filled to its very end; the truncated
   // images above depend on that filler.
   EXPECT_EQ(0xFF, record.prg_data[3 * 16384 - 1]);
   EXPECT_EQ(0xFF, record.chr_data[6 * 8192 - 1]);
   rom_free(&record);
}
