// Per-cartridge files: names, the state header and its refusals, titles,
// replays, the patch list and battery RAM, and that a failed write keeps the
// previous file.
#include <gtest/gtest.h>

#include <algorithm>
#include <allegro.h>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "core/config.h"
#include "core/cpu.h"
#include "core/rom.h"
#include "core/save.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty vector, so callers check the size before they index
// into it.
std::vector<uint8_t> read_file(const fs::path &path)
{
   std::ifstream in(path, std::ios::binary);
   return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path &path, const std::string &text)
{
   std::ofstream out(path, std::ios::binary | std::ios::trunc);
   out << text;
}

// The top byte is widened before the shift because 0x99 << 24 does not fit a signed int. The bytes
// CC BB AA 99 give 0x99AABBCC.
uint32_t le32(const std::vector<uint8_t> &bytes, size_t at)
{
   return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | (uint32_t)bytes[at + 3] << 24;
}

class SaveFiles : public testing::Test {
protected:
   fs::path folder;

   void SetUp() override
   {
      // A parameterised case's name holds a '/': one folder for it all the same.
      std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
      std::replace(name.begin(), name.end(), '/', '_');
      folder = fs::temp_directory_path() / ("qelvane_save_" + std::to_string(getpid()) + "_" + name);
      fs::remove_all(folder);
      fs::create_directories(folder);
      set_config_string("gui", "save_path", folder.c_str());
      std::memset(&global_rom, 0, sizeof global_rom);
      std::snprintf(global_rom.file_name, sizeof global_rom.file_name, "/roms/Some Game (E).nes");
      global_rom.trainer_checksum = 0x11223344;
      global_rom.prg_checksum = 0x55667788;
      global_rom.chr_checksum = 0x99AABBCC;
      std::memset(cpu_patches, 0, sizeof cpu_patches);
      cpu_patch_count = 0;
      // No battery file or patch list yet: forget an earlier cartridge's.
      save_read_sram();
      save_read_patches();
   }

   void TearDown() override
   {
      // Done before the folder goes, since closing a recorded replay is what puts its file in
      // place.
      save_close_replay();
      fs::remove_all(folder);
      set_config_string("gui", "save_path", nullptr);
   }

   // The path expected for an extension under the cartridge name set in SetUp; it is built without
   // save_file_name so that the tests do not lean on the code they check.
   fs::path file(const std::string &extension) { return folder / ("Some Game (E)." + extension); }
};

TEST_F(SaveFiles, NamesFollowTheCartridgeAndTheSlot)
{
   // Folders are dropped, including those inside an archive, and only the last extension is
   // replaced: dotted.name.nes.gz keeps its .nes. A name without an extension just gains one.
   const struct { const char *rom_name; const char *extension; const char *expected; } cases[] = {
      {"/roms/Some Game (E).nes", "qv0", "Some Game (E).qv0"},
      {"/roms/Some Game (E).nes", "qsv", "Some Game (E).qsv"},
      {"inner/member.nes", "qr9", "member.qr9"},
      {"no_extension", "sav", "no_extension.sav"},
      {"dotted.name.nes.gz", "qpt", "dotted.name.nes.qpt"},
   };
   char name[4096];
   for (const auto &c : cases) {
      std::snprintf(global_rom.file_name, sizeof global_rom.file_name, "%s", c.rom_name);
      ASSERT_TRUE(save_file_name(c.extension, name, sizeof name));
      EXPECT_EQ(fs::path(name), folder / c.expected) << c.rom_name;
   }
}

TEST_F(SaveFiles, SlotsAndQuickSlotGetTheirOwnFiles)
{
   // Slot -1 is the quick slot, stored as qsv; 0 to 9 become qv0 to qv9.
   for (int slot = -1; slot <= 9; slot++)
      ASSERT_TRUE(save_write_state(slot, "t"));
   EXPECT_TRUE(fs::exists(file("qsv")));
   for (int slot = 0; slot <= 9; slot++)
      EXPECT_TRUE(fs::exists(file("qv" + std::to_string(slot))));
   // Ten slots and the quick slot make eleven entries, which also shows that no temporary file
   // stays behind.
   EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 11);
}

TEST_F(SaveFiles, FolderWithoutSeparatorAndNamesThatDoNotFit)
{
   // This folder has no trailing separator and does not exist. Building a name still succeeds,
   // because only a later write needs the folder.
   set_config_string("gui", "save_path", (folder.string() + "/sub").c_str());
   char name[4096];
   ASSERT_TRUE(save_file_name("qv1", name, sizeof name));
   EXPECT_EQ(std::string(name), folder.string() + "/sub/Some Game (E).qv1");

   char small[16];
   // A name that does not fit is refused, not shortened, as a shortened name could point at
   // another file.
   EXPECT_FALSE(save_file_name("qv1", small, sizeof small));

   std::string long_folder(3000, 'd');
   set_config_string("gui", "save_path", long_folder.c_str());
   EXPECT_TRUE(save_file_name("qv1", name, sizeof name));
   EXPECT_EQ(std::string(name).substr(0, 1024), long_folder.substr(0, 1023) + "/") << "the setting is cut to 1,023 characters";
}

TEST_F(SaveFiles, HeaderLayout)
{
   ASSERT_TRUE(save_write_state(-1, "QUICKSAVE"));
   std::vector<uint8_t> bytes = read_file(file("qsv"));
   // The 34-byte header and the 4-byte tag of the first section, the furthest this test reads.
   ASSERT_GE(bytes.size(), 38u);
   EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "QVSS");
   // The version is stored low byte first: 00 01 stands for 0x0100.
   EXPECT_EQ(bytes[4], 0x00);
   EXPECT_EQ(bytes[5], 0x01);
   EXPECT_EQ(std::string((const char *)&bytes[6]), "QUICKSAVE");
   // The title field covers bytes 6 to 21. The nine letters of QUICKSAVE end at byte 14, so 15 to
   // 21 must be zero.
   for (int i = 6 + 9; i < 22; i++)
      EXPECT_EQ(bytes[i], 0) << "title padding at " << i;
   EXPECT_EQ(le32(bytes, 22), 0x11223344u);
   EXPECT_EQ(le32(bytes, 26), 0x55667788u);
   EXPECT_EQ(le32(bytes, 30), 0x99AABBCCu);
   // The length of 4 is given because the tag contains a zero byte, at which a plain literal would
   // end.
   EXPECT_EQ(std::string(bytes.begin() + 34, bytes.begin() + 38), std::string("CPU\0", 4));
}

// A refused state leaves the machine as it was: the reset that a load begins
// with has not run (it would bring cycle_target back to cycle_counter).
TEST_F(SaveFiles, RefusesStatesOfAnotherCartridgeOrVersion)
{
   ASSERT_TRUE(save_write_state(2, "good"));
   const std::vector<uint8_t> good = read_file(file("qv2"));
   // Each case changes one byte of a good file. The checksum cases hit different positions, the
   // lowest byte at 22, the second at 27 and the highest at 33, so a comparison of only part of a
   // checksum would be caught.
   const struct { const char *name; size_t offset; uint8_t value; } cases[] = {
      {"magic", 0, 'X'},         {"version 0x0101", 4, 0x01}, {"version 0x0200", 5, 0x02},
      {"trainer checksum", 22, 0}, {"prg checksum", 27, 0},     {"chr checksum", 33, 0},
   };
   for (const auto &c : cases) {
      std::vector<uint8_t> bad = good;
      bad[c.offset] = c.value;
      std::ofstream(file("qv2"), std::ios::binary | std::ios::trunc).write((const char *)bad.data(), bad.size());
      // Set again for each case and kept unequal, so that a reset in any one of them shows.
      cpu_state.cycle_counter = 100;
      cpu_state.cycle_target = 5000;
      EXPECT_FALSE(save_read_state(2)) << c.name;
      EXPECT_EQ(cpu_state.cycle_target, 5000) << c.name << ": the machine was touched";
   }
   EXPECT_FALSE(save_read_state(7)) << "a missing file";
   write_file(file("qv3"), "QV");
   EXPECT_FALSE(save_read_state(3)) << "a truncated header";
}

TEST_F(SaveFiles, TitlesOfSlots)
{
   char title[32];
   save_get_state_title(4, title, sizeof title);
   EXPECT_STREQ(title, "Empty");
   // The word shown for an empty slot is not kept as a title but replaced, just as a blank title
   // is below.
   save_fix_title(title, sizeof title);
   EXPECT_STREQ(title, "Untitled");

   ASSERT_TRUE(save_write_state(4, ""));
   save_get_state_title(4, title, sizeof title);
   EXPECT_STREQ(title, "Untitled");

   // Exactly sixteen characters survive, which fill the header field and leave no room for a
   // terminator there; reading the title has to add one.
   ASSERT_TRUE(save_write_state(4, "Sixteen chars!!!and more"));
   save_get_state_title(4, title, sizeof title);
   EXPECT_STREQ(title, "Sixteen chars!!!");

   char tiny[6];
   // A buffer of six bytes holds five characters and the terminator.
   save_get_state_title(4, tiny, sizeof tiny);
   EXPECT_STREQ(tiny, "Sixte");

   char kept[16] = "My title";
   save_fix_title(kept, sizeof kept);
   EXPECT_STREQ(kept, "My title");

   ASSERT_TRUE(save_open_replay(1, "w", "run"));
   save_close_replay();
   save_get_replay_title(1, title, sizeof title);
   EXPECT_STREQ(title, "run");
   save_get_replay_title(2, title, sizeof title);
   EXPECT_STREQ(title, "Empty");
}

TEST_F(SaveFiles, ReplayRecordsAndPlaysBackEveryByte)
{
   ASSERT_TRUE(save_open_replay(0, "w", "replay"));
   EXPECT_FALSE(fs::exists(file("qr0"))) << "the replay appears only when it is complete";
   // The multiplier makes neighbouring bytes differ and wrap: i = 37 gives 259, stored as 3. A
   // lost or doubled byte therefore shifts all that follow.
   for (int i = 0; i < 400; i++)
      save_put_replay_data((uint8_t)(i * 7));
   save_close_replay();
   ASSERT_TRUE(fs::exists(file("qr0")));

   ASSERT_TRUE(save_open_replay(0, "r", nullptr));
   for (int i = 0; i < 400; i++) {
      uint8_t byte = 0;
      // The end is reported together with the last byte, not by an extra call after it, so a
      // caller must use the byte even when the result is true.
      bool end = save_get_replay_data(&byte);
      ASSERT_EQ(byte, (uint8_t)(i * 7)) << "byte " << i;
      ASSERT_EQ(end, i == 399) << "byte " << i;
   }
   save_close_replay();

   // Only the modes "w" and "r" are used for replays; append is refused even though the file
   // exists.
   EXPECT_FALSE(save_open_replay(0, "a", "x"));
   EXPECT_FALSE(save_open_replay(5, "r", nullptr)) << "no such replay";
}

TEST_F(SaveFiles, ReplayWithoutItsInputTagIsRefused)
{
   ASSERT_TRUE(save_write_state(0, "state"));
   // A state of the same cartridge passes the header checks under the replay's name, so the
   // refusal has to come from the contents.
   fs::copy_file(file("qv0"), file("qr0"));
   EXPECT_FALSE(save_open_replay(0, "r", nullptr));
}

struct patch_case {
   const char *name;
   std::string text;
   int result, count;
   const char *title0;
   int address0, value0, match0, enabled0;
};

#define E4 "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
#define E16 E4 E4 E4 E4
#define E20 E16 E4
// Letters of four bytes, the widest UTF-8 has (U+1F600).
#define W1 "\xf0\x9f\x98\x80"
#define W4 W1 W1 W1 W1
#define W16 W4 W4 W4 W4

// `count` copies of a letter.
std::string repeated(const char *letter, size_t count)
{
   std::string text;
   for (size_t i = 0; i < count; i++)
      text += letter;
   return text;
}
// Letters of three bytes (U+20AC) past byte 511 of their line: no number
// of spaces in front moves every letter off the buffer ends of Allegro's
// parser by the rule it used, and the search for one read before the line.
const std::string EUROS = repeated("\xe2\x82\xac", 400), EUROS_KEPT = repeated("\xe2\x82\xac", 16);
// Letters of four bytes across bytes 255 and 256 of their line, and across
// 511 and 512 two bytes off that place: no spaces in front save the line.
const std::string UNSAVED = repeated(W1, 64) + "yy" + repeated(W1, 75);

class PatchList : public SaveFiles, public testing::WithParamInterface<patch_case> {};

TEST_P(PatchList, Parses)
{
   const patch_case &c = GetParam();
   write_file(file("qpt"), c.text);
   // Leftovers of an earlier list, planted so that a read which finds no patches must still reset
   // the count and clear the table.
   cpu_patch_count = 9;
   cpu_patches[14].address = 0x1234;
   EXPECT_EQ(save_read_patches(), c.result);
   EXPECT_EQ(cpu_patch_count, c.count);
   // With 15 patches entry 14 is in use, so it is compared with itself; with fewer it must have
   // been cleared to 0.
   EXPECT_EQ(cpu_patches[14].address, c.count == 15 ? cpu_patches[14].address : 0) << "the table is cleared";
   if (c.count > 0) {
      EXPECT_STREQ(cpu_patches[0].title, c.title0);
      EXPECT_EQ(cpu_patches[0].address, c.address0);
      EXPECT_EQ(cpu_patches[0].value, c.value0);
      EXPECT_EQ(cpu_patches[0].match_value, c.match0);
      EXPECT_EQ(cpu_patches[0].enabled, c.enabled0);
      EXPECT_EQ(cpu_patches[0].active, 0);
   }
}

INSTANTIATE_TEST_SUITE_P(
   Cases, PatchList,
   testing::Values(
      patch_case{"full", "[header]\nversion = 100\npatch_count = 1\n[patch00]\ntitle = Lives\naddress = 75a\nvalue = 9\nmatch_value = 3\nenabled = 1\n",
                 1, 1, "Lives", 0x075A, 9, 3, 1},
      patch_case{"defaults", "[header]\npatch_count = 1\n[patch00]\n", 1, 1, "?", 0xFFFF, 0xFF, 0xFF, 0},
      patch_case{"count_clamped_high", "[header]\npatch_count = 20\n", 1, 15, "?", 0xFFFF, 0xFF, 0xFF, 0},
      patch_case{"count_clamped_low", "[header]\npatch_count = -4\n", 1, 0, "", 0, 0, 0, 0},
      patch_case{"only_counted_sections", "[header]\npatch_count = 1\n[patch00]\ntitle = a\n[patch01]\ntitle = b\n", 1, 1, "a", 0xFFFF, 0xFF, 0xFF, 0},
      patch_case{"long_title_and_wide_values", "[header]\npatch_count = 1\n[patch00]\ntitle = ABCDEFGHIJKLMNOPQRST\naddress = 12345\nvalue = 1FF\nmatch_value = 300\n",
                 1, 1, "ABCDEFGHIJKLMNOP", 0x2345, 0xFF, 0x00, 0},
      // Titles are cut by characters, not bytes: twenty two-byte letters keep sixteen.
      patch_case{"long_title_in_characters", "[header]\npatch_count = 1\n[patch00]\ntitle = " E20 "\n",
                 1, 1, E16, 0xFFFF, 0xFF, 0xFF, 0},
      // Seventeen letters of four bytes keep sixteen, each whole.
      patch_case{"title_of_four_byte_letters", "[header]\npatch_count = 1\n[patch00]\ntitle = " W16 W1 "\n",
                 1, 1, W16, 0xFFFF, 0xFF, 0xFF, 0},
      patch_case{"newer_version", "[header]\nversion = 101\npatch_count = 3\n", 0, 0, "", 0, 0, 0, 0},
      // Six-byte sequences that Allegro's parser never returned from.
      patch_case{"six_byte_sequence_line", "[header]\npatch_count = 1\n\xfd\x80\x80\x80\x80\x80\n[patch00]\ntitle = Lives\naddress = 75a\n",
                 1, 1, "Lives", 0x075A, 0xFF, 0xFF, 0},
      patch_case{"six_byte_sequence_in_a_key", "[header]\nve\xfd\x8f\x9e\x8b\x9c\x97\xa0\x9count  3\n", 1, 0, "", 0, 0, 0, 0},
      // A lead byte last: Allegro's parser read the bytes it announces past
      // the end of the text (the second case was found by fuzzing).
      patch_case{"title_ending_in_a_lead_byte", "[header]\npatch_count = 1\n[patch00]\naddress = 75a\ntitle = Lives\xe3",
                 1, 1, "Lives?", 0x075A, 0xFF, 0xFF, 0},
      // Long lines that Allegro's parser would have written past its buffer:
      // the title is read whole, up to its sixteen letters.
      patch_case{"title_of_three_byte_letters", "[header]\npatch_count = 1\n[patch00]\ntitle = " + EUROS + "\naddress = 75a\n",
                 1, 1, EUROS_KEPT.c_str(), 0x075A, 0xFF, 0xFF, 0},
      patch_case{"long_first_line", "# " + EUROS + "\n[header]\npatch_count = 1\n[patch00]\ntitle = Lives\n",
                 1, 1, "Lives", 0xFFFF, 0xFF, 0xFF, 0},
      patch_case{"title_no_spaces_save", "[header]\npatch_count = 1\n[patch00]\ntitle = " + UNSAVED + "\naddress = 75a\n",
                 1, 1, W16, 0x075A, 0xFF, 0xFF, 0},
      // Allegro puts a key it is given at the end of its section only where
      // a blank line ends that section.
      patch_case{"title_no_spaces_save_before_another_section", "[header]\npatch_count = 2\n[patch00]\ntitle = " +
                 UNSAVED + "\n[patch01]\ntitle = Lives\n", 1, 2, W16, 0xFFFF, 0xFF, 0xFF, 0},
      // Of two titles Allegro reads the first, whichever line the parser
      // could not be given.
      patch_case{"title_no_spaces_save_then_another", "[header]\npatch_count = 1\n[patch00]\ntitle = " + UNSAVED +
                 "\ntitle = Lives\n", 1, 1, W16, 0xFFFF, 0xFF, 0xFF, 0},
      patch_case{"title_then_one_no_spaces_save", "[header]\npatch_count = 1\n[patch00]\ntitle = Lives\ntitle = " +
                 UNSAVED + "\n", 1, 1, "Lives", 0xFFFF, 0xFF, 0xFF, 0},
      patch_case{"lead_byte_at_the_end", "\xef\xffXXXXXXXXXXXXXXX(XXXXXXXXXXXXXXXXXXXXXXXXXXX\xff\x9e\xe3", 1, 0, "", 0, 0, 0, 0}),
   [](const testing::TestParamInfo<patch_case> &info) { return std::string(info.param.name); });

TEST_F(SaveFiles, PatchListRoundTripAndDeletionWhenEmpty)
{
   cpu_patch_count = 2;
   std::snprintf(cpu_patches[0].title, sizeof cpu_patches[0].title, "Infinite lives");
   // This patch is both active and enabled. Only enabled survives the round trip; active comes
   // back as 0, so it describes the running machine and not the saved list.
   cpu_patches[0] = {1, "Infinite lives", 0x075A, 9, 3, 1};
   cpu_patches[1] = {0, "Jump", 0x8123, 0xEA, 0x20, 0};
   EXPECT_EQ(save_write_patches(), 1);
   ASSERT_TRUE(fs::exists(file("qpt")));

   cpu_patch_count = 0;
   std::memset(cpu_patches, 0, sizeof cpu_patches);
   EXPECT_EQ(save_read_patches(), 1);
   ASSERT_EQ(cpu_patch_count, 2);
   EXPECT_STREQ(cpu_patches[0].title, "Infinite lives");
   EXPECT_EQ(cpu_patches[0].address, 0x075A);
   EXPECT_EQ(cpu_patches[0].active, 0);
   EXPECT_EQ(cpu_patches[1].address, 0x8123);
   EXPECT_EQ(cpu_patches[1].value, 0xEA);
   EXPECT_EQ(cpu_patches[1].match_value, 0x20);
   EXPECT_EQ(cpu_patches[1].enabled, 0);

   cpu_patch_count = 0;
   // An empty list removes the file and returns 0, the same value as a failed write. The result
   // alone does not tell the two apart.
   EXPECT_EQ(save_write_patches(), 0);
   EXPECT_FALSE(fs::exists(file("qpt")));
   EXPECT_EQ(save_read_patches(), 0);
}

TEST_F(SaveFiles, BatteryRoundTrip)
{
   global_rom.has_battery = 2;
   // Mixing in the high byte makes the 256-byte pages differ: offset 0x0000 holds 0 and 0x0100
   // holds 1. A page that is repeated or misplaced would be seen.
   for (int i = 0; i < SAVE_SRAM_SIZE; i++)
      cpu_work_ram[i] = (uint8_t)(i ^ (i >> 8));
   EXPECT_EQ(save_write_sram(), 1);
   // The file is the bare RAM contents, with no header.
   EXPECT_EQ(fs::file_size(file("sav")), (uintmax_t)SAVE_SRAM_SIZE);

   std::vector<uint8_t> expected(cpu_work_ram, cpu_work_ram + SAVE_SRAM_SIZE);
   std::memset(cpu_work_ram, 0, sizeof cpu_work_ram);
   EXPECT_EQ(save_read_sram(), 1);
   EXPECT_EQ(std::vector<uint8_t>(cpu_work_ram, cpu_work_ram + SAVE_SRAM_SIZE), expected);
}

TEST_F(SaveFiles, BatteryShortFileAndCartridgeWithoutBattery)
{
   write_file(file("sav"), "ABC");
   std::memset(cpu_work_ram, 0x55, sizeof cpu_work_ram);
   // A short file counts as read: its three bytes replace the start of work RAM and the rest keeps
   // its 0x55.
   EXPECT_EQ(save_read_sram(), 1);
   EXPECT_EQ(cpu_work_ram[0], 'A');
   EXPECT_EQ(cpu_work_ram[2], 'C');
   EXPECT_EQ(cpu_work_ram[3], 0x55);

   global_rom.has_battery = 0;
   EXPECT_EQ(save_write_sram(), 0);
   EXPECT_EQ(fs::file_size(file("sav")), 3u) << "a cartridge without battery never writes it";

   fs::remove(file("sav"));
   EXPECT_EQ(save_read_sram(), 0);
   EXPECT_EQ(cpu_work_ram[0], 'A') << "no file: work RAM kept";
}

TEST_F(SaveFiles, UnreadableBatteryFileIsNeverOverwritten)
{
   global_rom.has_battery = 2;
   // A directory under the file's name cannot be read as a file even by root, which a change of
   // permissions would not ensure.
   fs::create_directory(file("sav"));
   EXPECT_EQ(save_read_sram(), 0);
   // The failed read must come first. It makes the later write refuse, so that a save which could
   // not be loaded is not replaced by fresh RAM.
   EXPECT_EQ(save_write_sram(), 0);
   EXPECT_TRUE(fs::is_directory(file("sav")));
}

TEST_F(SaveFiles, FailedWritesKeepThePreviousFile)
{
   global_rom.has_battery = 2;
   std::memset(cpu_work_ram, 0xA5, sizeof cpu_work_ram);
   ASSERT_EQ(save_write_sram(), 1);
   ASSERT_TRUE(save_write_state(1, "before"));
   cpu_patch_count = 1;
   cpu_patches[0] = {0, "Keep me", 0x0100, 1, 2, 1};
   ASSERT_EQ(save_write_patches(), 1);
   const auto sram = read_file(file("sav"));
   const auto state = read_file(file("qv1"));
   const auto patches = read_file(file("qpt"));

   // Memory now differs from what was saved, so a write that got through would change the files
   // compared below.
   std::memset(cpu_work_ram, 0x00, sizeof cpu_work_ram);
   cpu_patches[0].address = 0x0200;
   {
      // While this object lives, files cannot grow past 20 bytes, less than any of the three
      // needs. The block ends before the checks so that they run without the limit.
      FullDisk full(20);
      EXPECT_EQ(save_write_sram(), 0);
      EXPECT_FALSE(save_write_state(1, "after"));
      EXPECT_EQ(save_write_patches(), 0);
   }
   EXPECT_EQ(read_file(file("sav")), sram);
   EXPECT_EQ(read_file(file("qv1")), state);
   EXPECT_EQ(read_file(file("qpt")), patches);
   for (const auto &entry : fs::directory_iterator(folder))
      EXPECT_NE(entry.path().extension(), ".tmp") << "temporary file left behind";
}

// Titles of sixteen letters of one, two and four bytes are written whole and
// read back as they were.
TEST_F(SaveFiles, PatchListKeepsTitlesOfWideLetters)
{
   const char *const titles[] = {"ABCDEFGHIJKLMNOP", E16, W16};
   cpu_patch_count = 3;
   for (int i = 0; i < cpu_patch_count; i++) {
      cpu_patches[i] = {0, "", (uint16_t)(0x8000 + i), 1, 2, 1};
      std::snprintf(cpu_patches[i].title, sizeof cpu_patches[i].title, "%s", titles[i]);
   }
   ASSERT_EQ(save_write_patches(), 1);
   const auto bytes = read_file(file("qpt"));
   const std::string text(bytes.begin(), bytes.end());
   for (const char *title : titles)
      EXPECT_NE(text.find(std::string("\ntitle = ") + title + "\n"), std::string::npos) << text;

   std::memset(cpu_patches, 0, sizeof cpu_patches);
   ASSERT_EQ(save_read_patches(), 1);
   ASSERT_EQ(cpu_patch_count, 3);
   for (int i = 0; i < cpu_patch_count; i++)
      EXPECT_STREQ(cpu_patches[i].title, titles[i]) << "patch " << i;
}

// The configuration writer reports nothing, so a patch list cut anywhere by
// a full disk must still be noticed before it replaces the old one.
TEST_F(SaveFiles, PatchListCutAnywhereKeepsThePreviousOne)
{
   cpu_patch_count = 1;
   cpu_patches[0] = {0, "Old", 0x0100, 1, 2, 1};
   ASSERT_EQ(save_write_patches(), 1);
   const auto previous = read_file(file("qpt"));

   cpu_patch_count = 2;
   cpu_patches[0] = {0, "Infinite lives", 0x075A, 9, 3, 1};
   cpu_patches[1] = {0, "Jump", 0x8123, 0xEA, 0x20, 1};
   ASSERT_EQ(save_write_patches(), 1);
   // Writing the longer list once without a limit gives its size, and so the range of places where
   // it can be cut.
   const size_t full_size = read_file(file("qpt")).size();

   for (size_t limit = 1; limit < full_size; limit++) {
      // Puts the old list back, since the unlimited write above replaced it. Later rounds also
      // start from the same bytes whatever the one before did.
      std::ofstream(file("qpt"), std::ios::binary | std::ios::trunc).write((const char *)previous.data(), previous.size());
      {
         // Its own block lifts the limit before the next round restores the old list; otherwise
         // that write would be cut as well.
         FullDisk full((rlim_t)limit);
         EXPECT_EQ(save_write_patches(), 0) << "cut at " << limit;
      }
      ASSERT_EQ(read_file(file("qpt")), previous) << "cut at " << limit << " of " << full_size;
   }
}

TEST_F(SaveFiles, WritesIntoAMissingFolderFail)
{
   set_config_string("gui", "save_path", (folder / "missing").c_str());
   global_rom.has_battery = 2;
   EXPECT_FALSE(save_write_state(0, "x"));
   EXPECT_EQ(save_write_sram(), 0);
   // A replay that cannot be written fails when it is opened, before any input is recorded.
   EXPECT_FALSE(save_open_replay(0, "w", "x"));
}

// What the files layer reports, collected instead of printed.
std::vector<std::string> reports;
// The hook is a plain function pointer and carries no object, which is why the collected texts
// live outside the fixture.
void record_report(const char *text) { reports.push_back(text); }

class SaveReports : public SaveFiles {
protected:
   void SetUp() override
   {
      // The base set-up runs first because it already reads battery RAM. Clearing the list and
      // taking the count afterwards leaves only what the test itself causes.
      SaveFiles::SetUp();
      reports.clear();
      save_set_report_hook(record_report);
      failures_before = save_failure_count();
   }
   void TearDown() override
   {
      // Unhooked before the base closes a replay and deletes the folder, so nothing from the
      // clean-up lands in the list.
      save_set_report_hook(nullptr);
      SaveFiles::TearDown();
   }

   // Checks that the reports are exactly one per expected text, each
   // holding the file's name and the reason, and that each was counted.
   void expect_reports(const std::vector<std::pair<std::string, std::string>> &expected)
   {
      // Stops this helper on a mismatch, so the loop cannot index past the collected reports.
      ASSERT_EQ(reports.size(), expected.size()) << testing::PrintToString(reports);
      for (size_t i = 0; i < expected.size(); i++) {
         EXPECT_NE(reports[i].find(expected[i].first), std::string::npos) << reports[i];
         EXPECT_NE(reports[i].find(expected[i].second), std::string::npos) << reports[i];
      }
      // The count runs on across tests, so only its growth since SetUp is compared.
      EXPECT_EQ(save_failure_count() - failures_before, (int)expected.size());
   }

   int failures_before = 0;
};

TEST_F(SaveReports, WritesThatSucceedReportNothing)
{
   global_rom.has_battery = 2;
   cpu_patch_count = 1;
   EXPECT_EQ(save_write_sram(), 1);
   EXPECT_TRUE(save_write_state(2, "fine"));
   EXPECT_EQ(save_write_patches(), 1);
   ASSERT_TRUE(save_open_replay(0, "w", "fine"));
   save_close_replay();
   cpu_patch_count = 0;
   // Returns 0 for the deleted list, yet this is no failure and must not be reported.
   EXPECT_EQ(save_write_patches(), 0);
   expect_reports({});
}

TEST_F(SaveReports, MissingFolderNamesEveryFileAndTheReason)
{
   const fs::path missing = folder / "missing";
   set_config_string("gui", "save_path", missing.c_str());
   global_rom.has_battery = 2;
   cpu_patch_count = 1;
   EXPECT_EQ(save_write_sram(), 0);
   EXPECT_FALSE(save_write_state(3, "x"));
   EXPECT_FALSE(save_open_replay(4, "w", "x"));
   EXPECT_EQ(save_write_patches(), 0);
   // Asked of the system instead of spelled out, as the wording depends on the platform and
   // locale.
   const std::string reason = std::strerror(ENOENT);
   // The order matches the calls above, because reports are compared by position.
   expect_reports({{"battery RAM to " + (missing / "Some Game (E).sav").string(), reason},
                   {"machine state to " + (missing / "Some Game (E).qv3").string(), reason},
                   {"replay to " + (missing / "Some Game (E).qr4").string(), reason},
                   {"cheat patch list to " + (missing / "Some Game (E).qpt").string(), reason}});
}

TEST_F(SaveReports, SavePathThatIsAFileAndANameTooLong)
{
   write_file(folder / "file", "x");
   // An ordinary file used as a folder gives ENOTDIR, not the ENOENT of a missing one.
   set_config_string("gui", "save_path", (folder / "file").c_str());
   global_rom.has_battery = 2;
   EXPECT_EQ(save_write_sram(), 0);
   // A ZIP member's name may be longer than the file system takes.
   set_config_string("gui", "save_path", folder.c_str());
   std::snprintf(global_rom.file_name, sizeof global_rom.file_name, "%s.nes", std::string(300, 'n').c_str());
   EXPECT_EQ(save_write_sram(), 0);
   expect_reports({{(folder / "file" / "Some Game (E).sav").string(), std::strerror(ENOTDIR)},
                   {std::string(300, 'n') + ".sav", std::strerror(ENAMETOOLONG)}});
}

TEST_F(SaveReports, UnreadableBatteryFileIsKeptAndSaid)
{
   global_rom.has_battery = 2;
   fs::create_directory(file("sav"));
   EXPECT_EQ(save_read_sram(), 0);
   EXPECT_EQ(save_write_sram(), 0);
   // The read and the refused write together produce a single report.
   expect_reports({{"was not saved: " + file("sav").string(), std::strerror(EISDIR)}});
}

TEST_F(SaveReports, FullDiskIsReportedForEachFile)
{
   global_rom.has_battery = 2;
   cpu_patch_count = 1;
   {
      FullDisk full(20);
      EXPECT_EQ(save_write_sram(), 0);
      EXPECT_FALSE(save_write_state(1, "x"));
      EXPECT_EQ(save_write_patches(), 0);
   }
   ASSERT_EQ(reports.size(), 3u) << testing::PrintToString(reports);
   // The first report is checked for the path directly followed by the reason; for the other two
   // the path is enough.
   EXPECT_NE(reports[0].find(file("sav").string() + ": " + std::strerror(EFBIG)), std::string::npos) << reports[0];
   EXPECT_NE(reports[1].find(file("qv1").string()), std::string::npos) << reports[1];
   EXPECT_NE(reports[2].find(file("qpt").string()), std::string::npos) << reports[2];
}

TEST_F(SaveReports, ReplayThatCannotBePutInPlace)
{
   ASSERT_TRUE(save_open_replay(5, "w", "x"));
   save_put_replay_data(1);
   // The replay is still open here. Recording has gone well so far, and the failure appears only
   // on closing, when the finished file has to be put in the folder that is now gone.
   fs::remove_all(folder);
   save_close_replay();
   expect_reports({{"replay to " + file("qr5").string(), std::strerror(ENOENT)}});
}

TEST_F(SaveReports, FilesWrittenElsewhere)
{
   save_report_failure("snapshot", "snap0000.pcx", EACCES);
   // An error number of 0 means that no system reason is known, so the report uses a general
   // wording instead of strerror's text for 0.
   save_report_failure("snapshot", "snap0001.pcx", 0);
   expect_reports({{"Could not save the snapshot to snap0000.pcx", std::strerror(EACCES)},
                   {"snap0001.pcx", "could not be written whole"}});
}

TEST_F(SaveFiles, ReplacedFileKeepsTheOldOneUntilTheNewIsWhole)
{
   const fs::path target = folder / "data";
   write_file(target, "old contents");
   // Returns 0 on success and an errno value on failure, the reverse of the save functions above,
   // where 0 or false can mean failure.
   EXPECT_EQ(save_replace_file(target.c_str(), "new", 3), 0);
   EXPECT_EQ(read_file(target), (std::vector<uint8_t>{'n', 'e', 'w'}));
   {
      // Two bytes are fewer than the six to be written, so the new contents break off part-way and
      // the target must still read "new".
      FullDisk full(2);
      EXPECT_EQ(save_replace_file(target.c_str(), "longer", 6), EFBIG);
   }
   EXPECT_EQ(read_file(target), (std::vector<uint8_t>{'n', 'e', 'w'}));
   EXPECT_EQ(save_replace_file((folder / "missing" / "data").c_str(), "x", 1), ENOENT);
   for (const auto &entry : fs::directory_iterator(folder))
      EXPECT_NE(entry.path().extension(), ".tmp") << "temporary file left behind";
}

// ---------------------------------------------------------------- every kind of file

// A kind of file the program writes, and how a test has one written to
// `path` (the cartridge's files are named by the fixture; the settings file
// is wherever it is opened): true when it was written and nothing reported.
struct file_kind {
   const char *name;
   const char *extension;
   bool (*write)(const fs::path &path);
};

bool write_battery(const fs::path &)
{
   global_rom.has_battery = 2;
   return save_write_sram() == 1;
}
bool write_state(const fs::path &) { return save_write_state(1, "state"); }
bool write_quick_state(const fs::path &) { return save_write_state(SAVE_QUICK_SLOT, "QUICKSAVE"); }
bool write_replay(const fs::path &)
{
   const int failures = save_failure_count();
   if (!save_open_replay(2, "w", "replay"))
      return false;
   save_put_replay_data(7);
   save_close_replay();
   return save_failure_count() == failures;
}
bool write_patches(const fs::path &)
{
   cpu_patch_count = 1;
   cpu_patches[0] = {0, "Lives", 0x075A, 9, 3, 1};
   return save_write_patches() == 1;
}
bool write_settings(const fs::path &path)
{
   const std::string save_path = get_config_string("gui", "save_path", "./");
   if (!config_open_file(path.c_str()))
      return false;
   set_config_int("gui", "theme", 5);
   const bool written = config_write_file() == 0;
   config_open_file(nullptr);
   set_config_string("gui", "save_path", save_path.c_str());
   return written;
}

// What each file holds before it is replaced: settings as the program lays
// them out, so that opening them repairs nothing.
const char OLD_CONTENTS[] = "[old]\nkept = 1\n";

std::string contents(const fs::path &path)
{
   const auto bytes = read_file(path);
   return std::string(bytes.begin(), bytes.end());
}

mode_t mode_of(const fs::path &path)
{
   struct stat info;
   return lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

class SaveKinds : public SaveFiles, public testing::WithParamInterface<file_kind> {
protected:
   fs::path path() { return file(GetParam().extension); }
};

// A replaced file keeps its permission bits; a new one gets those of any new
// file, 0666 less the umask.
TEST_P(SaveKinds, KeepsTheModeOfTheFileItReplacesAndANewOneGetsTheUsualOne)
{
   for (mode_t mode : {0600, 0640, 0660, 0664, 0604}) {
      write_file(path(), OLD_CONTENTS);
      ASSERT_EQ(chmod(path().c_str(), mode), 0);
      ASSERT_TRUE(GetParam().write(path())) << std::oct << mode;
      EXPECT_NE(contents(path()), OLD_CONTENTS) << "the file was not replaced";
      EXPECT_EQ(mode_of(path()), S_IFREG | mode) << "mode " << std::oct << mode << " became " << mode_of(path());
   }
   for (mode_t mask : {022, 077, 002}) {
      fs::remove(path());
      const mode_t previous = umask(mask);
      const bool written = GetParam().write(path());
      umask(previous);
      ASSERT_TRUE(written);
      EXPECT_EQ(mode_of(path()), S_IFREG | (0666 & ~mask)) << "umask " << std::oct << mask;
   }
}

// Root replacing a user's file leaves it the user's, so that the user may
// still read and write it.
TEST_P(SaveKinds, RootLeavesAUsersFileTheUsers)
{
   if (geteuid() != 0)
      GTEST_SKIP() << "only root writes files of other users";
   write_file(path(), OLD_CONTENTS);
   ASSERT_EQ(chown(path().c_str(), 65534, 65534), 0);
   ASSERT_EQ(chmod(path().c_str(), 0600), 0);
   ASSERT_TRUE(GetParam().write(path()));
   struct stat info;
   ASSERT_EQ(stat(path().c_str(), &info), 0);
   EXPECT_EQ(info.st_uid, 65534u);
   EXPECT_EQ(info.st_gid, 65534u);
   EXPECT_EQ(info.st_mode & 07777, 0600u);
}

// A name beside the file that looks like a temporary one (the one every
// write used to share) is never written through: a link there to another
// file leaves that file and the link as they were.
TEST_P(SaveKinds, NeverWritesThroughANameThatExists)
{
   write_file(folder / "victim", "mine");
   const fs::path trap = path().string() + ".tmp";
   fs::create_symlink(folder / "victim", trap);
   ASSERT_TRUE(GetParam().write(path()));
   EXPECT_EQ(contents(folder / "victim"), "mine");
   EXPECT_TRUE(fs::is_symlink(trap));
   EXPECT_EQ(fs::read_symlink(trap), folder / "victim");
   EXPECT_EQ(mode_of(path()) & S_IFMT, (mode_t)S_IFREG);
   EXPECT_FALSE(read_file(path()).empty());
}

// The save folder as a small file system of this process's own (a private
// mount of a tmpfs over it), filled to the last page. False when the
// system does not allow it.
bool fill_folder_on_its_own_disk(const fs::path &folder)
{
   if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
       mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k,mode=0777") != 0)
      return false;
   FILE *filler = std::fopen((folder / "filler").c_str(), "wb");
   if (!filler)
      return false;
   static const char block[4096] = {};
   setvbuf(filler, nullptr, _IONBF, 0);
   while (std::fwrite(block, 1, sizeof block, filler) == sizeof block) {
   }
   const bool full = errno == ENOSPC;
   std::fclose(filler);
   return full;
}

// Whether a child may mount a file system of its own (root, and a system
// that lets it).
bool own_disk_possible(const fs::path &folder)
{
   if (geteuid() != 0)
      return false;
   const pid_t child = fork();
   if (child == 0)
      _exit(fill_folder_on_its_own_disk(folder) ? 0 : 1);
   int status = 0;
   return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A file whose name is as long as the file system takes is written all the
// same: its temporary file's name is cut short, at a character's start.
TEST_P(SaveKinds, AFileOfTheLongestNameIsWritten)
{
   const std::string extension = GetParam().extension;
   std::string stem = "a";
   while (stem.size() + 1 + extension.size() < 255)
      stem += "\u00e9";
   ASSERT_EQ(stem.size() + 1 + extension.size(), 255u);
   std::snprintf(global_rom.file_name, sizeof global_rom.file_name, "/roms/%s.nes", stem.c_str());
   const fs::path longest = folder / (stem + "." + extension);
   ASSERT_TRUE(GetParam().write(longest));
   EXPECT_FALSE(read_file(longest).empty());
   for (const auto &entry : fs::directory_iterator(folder))
      EXPECT_NE(entry.path().extension(), ".tmp") << "left: " << entry.path();
}

using SaveKindsDeathTest = SaveKinds;

// A full disk gives the system's reason for every kind of file (Allegro's
// packfile calls lose the one write() gave), and the file stays as it was.
TEST_P(SaveKindsDeathTest, AFullDiskGivesTheSystemsReason)
{
   if (!own_disk_possible(folder))
      GTEST_SKIP() << "a full disk is made with a tmpfs of the test's own, which needs root and a system that "
                      "lets it mount one";
   EXPECT_EXIT(
      {
         if (!fill_folder_on_its_own_disk(folder))
            std::exit(90);
         save_set_report_hook([](const char *text) { std::fprintf(stderr, "%s\n", text); });
         const int failures = save_failure_count();
         const bool written = GetParam().write(path());
         std::exit(!written && save_failure_count() == failures + 1 ? 0 : 91);
      },
      testing::ExitedWithCode(0), "Could not save the [a-zA-Z ]+ to [^\n]+: No space left on device\\.");
}

const file_kind FILE_KINDS[] = {
   {"battery_ram", "sav", write_battery},     {"machine_state", "qv1", write_state},
   {"quick_state", "qsv", write_quick_state}, {"replay", "qr2", write_replay},
   {"patch_list", "qpt", write_patches},      {"settings", "cfg", write_settings},
};
auto kind_name = [](const testing::TestParamInfo<file_kind> &info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(Kinds, SaveKinds, testing::ValuesIn(FILE_KINDS), kind_name);
INSTANTIATE_TEST_SUITE_P(Kinds, SaveKindsDeathTest, testing::ValuesIn(FILE_KINDS), kind_name);

// ---------------------------------------------------------------- files that cannot be read

// How long a reader may take before it counts as waiting for good: a FIFO
// in place of a file is read only once a writer opens it, which no one does.
enum { SAVE_READ_LIMIT_S = 5 };

// A reader of one of the cartridge's files, and whether it took nothing
// from a file that is there but cannot be read.
struct reader_case {
   const char *name;
   const char *extension;
   bool (*read_nothing)(void);
};

bool battery_not_read(void) { return save_read_sram() == 0; }
bool patches_not_read(void) { return save_read_patches() == 0 && cpu_patch_count == 0; }
bool state_not_read(void) { return !save_read_state(3); }
bool quick_state_not_read(void) { return !save_read_state(SAVE_QUICK_SLOT); }
bool state_title_empty(void)
{
   char title[32];
   save_get_state_title(3, title, sizeof title);
   return std::strcmp(title, "Empty") == 0;
}
bool replay_title_empty(void)
{
   char title[32];
   save_get_replay_title(4, title, sizeof title);
   return std::strcmp(title, "Empty") == 0;
}
bool replay_not_played(void) { return !save_open_replay(4, "r", nullptr); }

const reader_case READERS[] = {
   {"battery_ram", "sav", battery_not_read},
   {"patch_list", "qpt", patches_not_read},
   {"machine_state", "qv3", state_not_read},
   {"quick_state", "qsv", quick_state_not_read},
   {"state_title", "qv3", state_title_empty},
   {"replay_title", "qr4", replay_title_empty},
   {"replay_playback", "qr4", replay_not_played},
};

class SaveReadersDeathTest : public SaveFiles, public testing::WithParamInterface<reader_case> {};

// A FIFO in place of a file of the cartridge (a mistake, or planted in a
// shared save folder) is never opened: its reader would wait for a writer
// for good, and no request could end the program then. It is read as no
// file, and left where it is.
TEST_P(SaveReadersDeathTest, AFifoInPlaceOfTheFileIsNeverOpened)
{
   const fs::path path = file(GetParam().extension);
   ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
   EXPECT_EXIT(
      {
         alarm(SAVE_READ_LIMIT_S);
         std::exit(GetParam().read_nothing() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
   EXPECT_TRUE(fs::is_fifo(path));
}

INSTANTIATE_TEST_SUITE_P(Readers, SaveReadersDeathTest, testing::ValuesIn(READERS),
                         [](const testing::TestParamInfo<reader_case> &info) { return std::string(info.param.name); });

// A battery file or a patch list that cannot be read at the start: a FIFO,
// or one that the user may not read (root is made a user for it). What it
// holds was never loaded, so it is kept as it was, neither replaced nor (a
// patch list of no patches) removed; the program says so when it had
// something to save.
struct kept_case {
   const char *name;
   const char *extension;
   bool fifo;
   // Reads the file, then saves what the program holds: true when nothing
   // was read and nothing saved.
   bool (*read_and_save)(void);
   const char *said; // the report of the save, or empty for none
};

bool battery_read_and_saved(void)
{
   global_rom.has_battery = 2;
   return save_read_sram() == 0 && save_write_sram() == 0;
}
bool patches_read_and_saved(void)
{
   if (save_read_patches() != 0)
      return false;
   cpu_patch_count = 1;
   cpu_patches[0] = {0, "New", 0x0100, 1, 2, 1};
   return save_write_patches() == 0;
}
bool patches_read_and_emptied(void) { return save_read_patches() == 0 && save_write_patches() == 0; }

const char KEPT_FIFO[] = "The [a-zA-Z ]+ was not saved: [^\n]+ could not be read at the start \\(Not a regular file\\), so "
                         "it is kept as it was\\.";
const char KEPT_DENIED[] = "The [a-zA-Z ]+ was not saved: [^\n]+ could not be read at the start \\(Permission "
                           "denied\\), so it is kept as it was\\.";

const kept_case KEPT_CASES[] = {
   {"battery_fifo", "sav", true, battery_read_and_saved, KEPT_FIFO},
   {"battery_denied", "sav", false, battery_read_and_saved, KEPT_DENIED},
   {"patch_list_fifo", "qpt", true, patches_read_and_saved, KEPT_FIFO},
   {"patch_list_denied", "qpt", false, patches_read_and_saved, KEPT_DENIED},
   {"emptied_patch_list_fifo", "qpt", true, patches_read_and_emptied, ""},
   {"emptied_patch_list_denied", "qpt", false, patches_read_and_emptied, ""},
};

class SaveKeptDeathTest : public SaveFiles, public testing::WithParamInterface<kept_case> {};

TEST_P(SaveKeptDeathTest, AFileThatCannotBeReadIsKeptAsItWas)
{
   const fs::path path = file(GetParam().extension);
   if (GetParam().fifo)
      ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
   else
      write_file(path, OLD_CONTENTS);
   EXPECT_EXIT(
      {
         alarm(SAVE_READ_LIMIT_S);
         // A folder the user may write, with a file in it the user may not
         // read: root is made that user.
         if (!GetParam().fifo &&
             (chmod(folder.c_str(), 0777) != 0 || chmod(path.c_str(), 0) != 0 ||
              (geteuid() == 0 && (setegid(65534) != 0 || seteuid(65534) != 0))))
            std::exit(90);
         save_set_report_hook([](const char *text) { std::fprintf(stderr, "%s\n", text); });
         const int failures = save_failure_count();
         const bool kept = GetParam().read_and_save();
         const int said = GetParam().said[0] ? 1 : 0;
         std::exit(kept && save_failure_count() == failures + said ? 0 : 91);
      },
      testing::ExitedWithCode(0), GetParam().said);
   if (GetParam().fifo) {
      EXPECT_TRUE(fs::is_fifo(path));
   } else {
      EXPECT_EQ(contents(path), OLD_CONTENTS);
   }
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveKeptDeathTest, testing::ValuesIn(KEPT_CASES),
                         [](const testing::TestParamInfo<kept_case> &info) { return std::string(info.param.name); });

} // namespace
