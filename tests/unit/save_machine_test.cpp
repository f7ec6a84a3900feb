// Machine states and replays of a running machine: a loaded state runs on
// exactly as the saved one did, a replay plays back its frames, and damaged
// files are refused without a crash.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/cpu.h"
#include "core/crc.h"
#include "core/input.h"
#include "core/machine.h"
#include "core/rom.h"
#include "core/save.h"
#include "rom_harness.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// What a frame is compared by: the first 2 KB of CPU memory and a checksum of the drawn picture.
// State outside these two, such as registers, is noticed only once it changes one of them, which
// is why the tests watch long runs of frames.
struct machine_picture {
   std::vector<uint8_t> ram;
   uint32_t frame_crc;
   bool operator==(const machine_picture &other) const = default;
};

machine_picture picture(void)
{
   machine_picture p;
   p.ram.assign(cpu_memory, cpu_memory + 0x800);
   std::vector<uint8_t> pixels;
   // Rows are reached through their own pointers, so they are copied one by one into a packed
   // block of 240 x 256 = 61,440 bytes before the checksum is taken.
   for (int y = 0; y < 240; y++)
      pixels.insert(pixels.end(), video_buffer->line[y], video_buffer->line[y] + 256);
   p.frame_crc = crc32_compute(pixels.data(), (unsigned)pixels.size());
   return p;
}

// Presses Start on some frames and Right on others.
void script_input(int frame)
{
   // Cleared first so that no press from an earlier frame lingers. The input then depends on the
   // frame number alone, and running the same numbers again repeats the same presses.
   std::memset(input_buttons, 0, sizeof input_buttons);
   // Start is down for frames 0 to 2, 40 to 42, and so on; Right for 0, 1, 7, 8, and so on. Frame
   // 42 has both, as 42 % 40 = 2 and 42 % 7 = 0.
   input_buttons[0][INPUT_BUTTON_START] = (frame % 40) < 3;
   input_buttons[0][INPUT_BUTTON_RIGHT] = (frame % 7) < 2;
}

int no_keys(void) { return 0; }
void no_stop(void) {}

class SavedMachine : public testing::Test {
protected:
   fs::path folder;
   std::unique_ptr<test_frame_buffer> frame_buffer;
   // A copy of the Allegro host with two callbacks replaced in SetUp. Its address is handed to the
   // input layer, so it has to outlive that use; TearDown passes nullptr while the fixture still
   // exists.
   input_host host = input_allegro_host;

   void SetUp() override
   {
      // The process id keeps test programs running side by side apart. Tests within one process
      // share the name, so the folder is emptied before each of them.
      folder = fs::temp_directory_path() / ("qelvane_machine_" + std::to_string(getpid()));
      fs::remove_all(folder);
      fs::create_directories(folder);
      set_config_string("gui", "save_path", folder.c_str());
      frame_buffer = std::make_unique<test_frame_buffer>();
      host.keypressed = no_keys;
      host.gui_stop_replay = no_stop;
      input_set_host(&host);
   }

   void TearDown() override
   {
      // Closed first, while the folder and the save path still stand. A failed assertion can leave
      // a test with its replay open or its input mode changed, so both are put right here and not
      // in the tests.
      save_close_replay();
      rom_harness_stop();
      cpu_build_memory_map();
      input_set_host(nullptr);
      input_mode = INPUT_MODE_LIVE;
      frame_buffer.reset();
      set_config_string("gui", "save_path", nullptr);
      fs::remove_all(folder);
   }

   // Reports the harness's reason through ADD_FAILURE because the ASSERT macros cannot be used in
   // a function that returns a value; callers stop on false.
   bool start(const std::string &path)
   {
      std::string error;
      if (!rom_harness_start(path, &error)) {
         ADD_FAILURE() << error;
         return false;
      }
      machine_render_frame = 1;
      return true;
   }

   // The numbers only choose the scripted input. They are not tied to the machine's own progress,
   // so a caller can rerun a stretch after a load by passing the same range.
   void run_scripted(int first, int count)
   {
      for (int frame = first; frame < first + count; frame++) {
         script_input(frame);
         machine_emulate_frame();
      }
   }

   // Element i of the result is the picture after frame first + i.
   std::vector<machine_picture> run_and_watch(int first, int count)
   {
      std::vector<machine_picture> seen;
      for (int frame = first; frame < first + count; frame++) {
         script_input(frame);
         machine_emulate_frame();
         seen.push_back(picture());
      }
      return seen;
   }

   fs::path state_file(int slot)
   {
      return folder / fs::path(global_rom.file_name).filename().replace_extension("qv" + std::to_string(slot));
   }
};

TEST_F(SavedMachine, LoadedStateRunsOnAsTheSavedOne)
{
   REQUIRE_SHARED_ROM(path, "nes15-1.0.0/nes15-NTSC.nes");
   ASSERT_TRUE(start(path));
   run_scripted(0, 90);
   ASSERT_TRUE(save_write_state(0, "round trip"));
   const auto original = run_and_watch(90, 60);

   run_scripted(150, 45); // wander off
   ASSERT_TRUE(save_read_state(0));
   // The state was saved after frames 0 to 89, so the script resumes at 90 and gives the same
   // input as in the first run. Any difference must then come from the loaded state.
   const auto restored = run_and_watch(90, 60);
   ASSERT_EQ(original.size(), restored.size());
   for (size_t i = 0; i < original.size(); i++)
      ASSERT_TRUE(original[i] == restored[i]) << "frame " << i << " after the load differs";
}

TEST_F(SavedMachine, ReplayPlaysBackEveryFrame)
{
   REQUIRE_SHARED_ROM(path, "nes15-1.0.0/nes15-NTSC.nes");
   ASSERT_TRUE(start(path));
   // Recording starts in mid-run, not at power-on. Nothing else in the test rewinds the machine,
   // so the playback can match only if opening the replay also restores this point.
   run_scripted(0, 30);

   ASSERT_TRUE(save_open_replay(3, "w", "hundred"));
   input_mode = INPUT_MODE_REPLAY | INPUT_MODE_RECORD;
   std::vector<machine_picture> recorded;
   for (int frame = 0; frame < 100; frame++) {
      script_input(frame);
      // Has to come between setting the buttons and running the frame: recording takes the buttons
      // at this step, and playback supplies them here.
      ASSERT_EQ(input_process(), 0);
      machine_emulate_frame();
      recorded.push_back(picture());
   }
   save_close_replay();

   run_scripted(500, 20);
   ASSERT_TRUE(save_open_replay(3, "r", nullptr));
   input_mode = INPUT_MODE_REPLAY | INPUT_MODE_PLAYBACK;
   for (int frame = 0; frame < 100; frame++) {
      // With the buttons cleared, matching pictures show that the presses came from the replay.
      std::memset(input_buttons, 0, sizeof input_buttons);
      ASSERT_EQ(input_process(), 0);
      machine_emulate_frame();
      ASSERT_TRUE(picture() == recorded[frame]) << "frame " << frame << " of the playback differs";
   }
   save_close_replay();
}

// Damaged copies of a good state: each is refused, and the machine still
// runs afterwards.
TEST_F(SavedMachine, DamagedStatesAreRefused)
{
   REQUIRE_SHARED_ROM(path, "nes15-1.0.0/nes15-NTSC.nes");
   ASSERT_TRUE(start(path));
   run_scripted(0, 20);
   ASSERT_TRUE(save_write_state(1, "good"));
   std::ifstream in(state_file(1), std::ios::binary);
   const std::vector<uint8_t> good((std::istreambuf_iterator<char>(in)), {});
   ASSERT_GT(good.size(), 100u);

   // Where each section's chunk starts: its tag, then two big-endian sizes.
   std::vector<size_t> sections;
   // The header takes 34 bytes: 4 of magic, 2 of version, 16 of title and three 4-byte checksums.
   // A chunk adds 12 bytes to its packed length, so a length of 288 puts the next tag 300 bytes
   // further on.
   for (size_t at = 34; at + 12 <= good.size() && sections.size() < 5;) {
      sections.push_back(at);
      size_t length = (size_t)good[at + 4] << 24 | good[at + 5] << 16 | good[at + 6] << 8 | good[at + 7];
      at += 12 + length;
   }
   ASSERT_EQ(sections.size(), 5u);

   std::vector<std::pair<std::string, std::vector<uint8_t>>> cases;
   for (size_t s = 0; s < sections.size(); s++) {
      // These cuts fall before the tag, inside it, between the two sizes, one byte into the data
      // and 28 bytes into it.
      for (size_t cut : {sections[s], sections[s] + 3, sections[s] + 8, sections[s] + 13, sections[s] + 40})
         if (cut < good.size())
            cases.push_back({"cut at " + std::to_string(cut), std::vector<uint8_t>(good.begin(), good.begin() + cut)});
      std::vector<uint8_t> larger = good;
      larger[sections[s] + 4] = 0x7F; // packed size far beyond the file
      larger[sections[s] + 8] = 0x7F;
      cases.push_back({"section " + std::to_string(s) + " size beyond the data", larger});
      // The chunk cut inside its data but framed as whole, so that the file's
      // layout holds and the section itself meets the end.
      const size_t length = (size_t)good[sections[s] + 4] << 24 | good[sections[s] + 5] << 16 |
                            good[sections[s] + 6] << 8 | good[sections[s] + 7];
      const size_t kept = length / 2;
      std::vector<uint8_t> cut(good.begin(), good.begin() + (long)(sections[s] + 12 + kept));
      // Writes the new length into both size fields, highest byte first: 0x0123 becomes 00 00 01
      // 23, twice.
      for (size_t i = 0; i < 8; i++)
         cut[sections[s] + 4 + i] = (uint8_t)(kept >> (24 - 8 * (i % 4)));
      cut.insert(cut.end(), good.begin() + (long)(sections[s] + 12 + length), good.end());
      cases.push_back({"section " + std::to_string(s) + " cut inside its chunk", cut});
   }
   cases.push_back({"cut at the last byte", std::vector<uint8_t>(good.begin(), good.end() - 1)});
   std::vector<uint8_t> other_board = good;
   // Overwrites the first eight data bytes of the fourth section, just past its 12-byte frame.
   std::memcpy(&other_board[sections[3] + 12], "MMC1\0\0\0\0", 8);
   cases.push_back({"a section of another board", other_board});

   for (const auto &[name, bytes] : cases) {
      // Slot 2 takes the damaged copies so that slot 1 keeps the good one for the final check. The
      // unnamed stream closes at the end of this statement, so the bytes are on file before the
      // load.
      std::ofstream(state_file(2), std::ios::binary | std::ios::trunc).write((const char *)bytes.data(), bytes.size());
      EXPECT_FALSE(save_read_state(2)) << name;
      run_scripted(0, 2);
   }
   EXPECT_TRUE(save_read_state(1)) << "the good state still loads";
}

} // namespace
