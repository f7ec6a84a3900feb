// The Main and Machine commands and the hot keys on a running cartridge,
// headless: opening and closing cartridges, the region, the recent list, the
// hot keys against the input-mode bits, the replay states with the menu
// items they lock, machine states and snapshots.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <unistd.h>

#include "cart_fixture.h"
#include "core/cpu.h"
#include "core/input.h"
#include "core/machine.h"
#include "core/ppu.h"
#include "core/ppu_memory.h"
#include "core/quit.h"
#include "core/rom.h"
#include "core/save.h"
#include "gui/cheats.h"
#include "gui/commands.h"
#include "gui/dialogs.h"
#include "gui/settings.h"
#include "gui_dialog_script.h"
#include "gui_support.h"
#include "sound/apu.h"
#include "sound/audio.h"
#include "sound/papu.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// The on-screen messages since the history was cleared, oldest first.
std::vector<std::string> messages(void)
{
   std::vector<std::string> seen;
   // A slot whose first byte is zero counts as unused, so a history wiped by clear_messages gives
   // an empty list.
   for (const auto &line : video_message_history)
      if (line[0])
         seen.push_back(line);
   return seen;
}

void clear_messages(void) { std::memset(video_message_history, 0, sizeof video_message_history); }

// A file that cannot be opened gives an empty vector. The tests therefore index with at(0), which
// throws and fails the test instead of reading past the end.
std::vector<uint8_t> read_bytes(const fs::path &path)
{
   std::ifstream in(path, std::ios::binary);
   return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_bytes(const fs::path &path, const std::vector<uint8_t> &bytes)
{
   // The stream is a temporary, so it is flushed and closed at the end of this statement and the
   // bytes are on disk before the caller goes on.
   std::ofstream(path, std::ios::binary).write((const char *)bytes.data(), (std::streamsize)bytes.size());
}

// Input modes as the replay commands and the chat line leave them.
const int LIVE = INPUT_MODE_LIVE;
const int CHAT = INPUT_MODE_CHAT;
// Recording keeps the live bit, since the player still steers the game, while PLAYBACK below has
// no live bit. The tests compare input_mode with these whole values, so one bit left over after a
// stop makes them fail.
const int RECORDING = INPUT_MODE_LIVE | INPUT_MODE_REPLAY | INPUT_MODE_RECORD;
const int PLAYBACK = INPUT_MODE_REPLAY | INPUT_MODE_PLAYBACK;

// Allegro's readkey format: the scancode in the high byte and the character in the low byte. The
// character is left at zero, so only the scancode can decide what a key does.
int hot_key(int scancode) { return scancode << 8; }

// Whether each item of the menu tree is disabled.
std::map<MENU *, bool> disabled_items(void)
{
   // The map is keyed by the items' addresses, so two of these maps are equal only when the same
   // items carry the same disabled bit. Tests take one before an action and one after it.
   std::map<MENU *, bool> states;
   for (MENU *m : gui_test_all_items())
      states[m] = (m->flags & D_DISABLED) != 0;
   return states;
}

// Finds the item that opens a given submenu, because locking a submenu means disabling its parent
// item. Returns null when no item has it as child; the callers use the result unchecked, so the
// submenu must be in the tree.
MENU *submenu_item(MENU *child)
{
   for (MENU *m : gui_test_all_items())
      if (m->child == child)
         return m;
   return nullptr;
}

// The frame timers as the pacer asks for them, counted instead of installed.
int timer_starts = 0;
// Holds the speed last asked for by throttle_timer alone; starts of any other timer only add to
// timer_starts.
long frame_timer_speed = 0;
int count_start(void (*callback)(void), long speed)
{
   timer_starts++;
   if (callback == throttle_timer)
      frame_timer_speed = speed;
   return 0;
}
void ignore_stop(void (*)(void)) {}
void no_rest(unsigned int) {}
int not_held(void) { return 0; }
long long no_time(void) { return 0; }
void no_wait(long long) {}
void no_yield(void) {}
// The initialisers go by position, so their order must follow the fields of machine_host. No timer
// ever fires under this host, nothing sleeps, and the clock stands at zero.
const machine_host counted_host = {count_start, ignore_stop, no_rest, not_held, no_time, no_wait, no_yield};

int no_keys(void) { return 0; }

// Key set 1's A key (X) held on two frames of every four of the poll.
int scripted_frame = 0;
// Frames 0 and 1 of each four hold the key, 2 and 3 release it, so twelve frames from 0 give three
// presses, starting at frames 0, 4 and 8. Only poll_and_run advances the counter; polls made
// without it see the key in one constant state.
int scripted_keys(int scancode) { return scancode == KEY_X && scripted_frame % 4 < 2; }

} // namespace

// A scratch folder (the current one, where the per-cartridge files and the
// snapshots go), the video output on a memory screen, the menus, and the
// test cartridge "presses" copied in under the names the tests give it.
class GuiCommands : public testing::Test {
 protected:
   // Members are built in this order and destroyed in reverse, so the scratch folder exists before
   // the screen and outlives it.
   test_config_folder folder{"[audio]\nenable_output = 0\n"};
   GuiScreen screen;
   // Held by pointer because it is made only after SetUp has checked the folder and the screen,
   // and because one test destroys it early to run without menus.
   std::unique_ptr<GuiSession> session;
   // Empty when the cartridge was not assembled; tests that open it begin with REQUIRE_PRESSES for
   // that reason.
   std::string presses = test_own_rom("presses");
   // A copy of the Allegro host in which SetUp replaces only the two keyboard functions, so that
   // no real key reaches a test. input_set_host gets its address, which is why TearDown takes it
   // out before the fixture dies.
   input_host host = input_allegro_host;

   void SetUp() override
   {
      ASSERT_TRUE(folder.ok);
      ASSERT_TRUE(screen.ok());
      session = std::make_unique<GuiSession>();
      input_mode = LIVE;
      host.keypressed = no_keys;
      host.key_down = scripted_keys;
      input_set_host(&host);
      input_load_settings();
      gui_update_menus();
      // Comes last, so that nothing said during the set-up counts as a message of the test.
      clear_messages();
   }

   // GoogleTest calls this even after a failed assertion, in the body or in SetUp, so each step
   // must cope with a test that stopped half-way. The replay is closed first, while its cartridge
   // is still loaded.
   void TearDown() override
   {
      save_close_replay();
      input_set_host(nullptr);
      input_mode = LIVE;
      // A test may have closed its cartridge already, or had it refused; the flag keeps the image
      // from being freed a second time.
      if (rom_is_loaded)
         rom_free(&global_rom);
      rom_is_loaded = 0;
      session.reset();
      // These settings are globals that outlast the fixture. A test that changes one not listed
      // here, such as video_display_status, gui_active or cpu_patch_count, has to put it back
      // itself.
      gui_state_slot = gui_replay_slot = 0;
      machine_type = MACHINE_TYPE_NTSC;
      machine_region_setting = MACHINE_REGION_AUTOMATIC;
      half_speed = 0;
      ppu_sprites_layer_a = ppu_sprites_layer_b = ppu_background_layer = 1;
      gui_lock_recent = 0;
   }

   // Copies the test cartridge in as `name` and opens it from the menus.
   int open_copy(const std::string &name)
   {
      // Overwriting lets a test open the same name twice. Only the image is replaced: a battery
      // file of that name stays and is loaded with it, so the count can start above zero.
      fs::copy_file(presses, name, fs::copy_options::overwrite_existing);
      // D_CLOSE means the cartridge opened and the menu interface gives way to the game; D_O_K
      // means it was not opened and the menus stay.
      return gui_open_rom(name.c_str());
   }

   // The running machine, one frame with A held or not: the cartridge
   // counts the presses at $6000.
   void run_frame(bool a_held)
   {
      // Writes the buttons straight into input_buttons without going through input_process, so
      // neither the scripted keyboard nor a replay has a part in these frames.
      machine_render_frame = 1;
      std::memset(input_buttons, 0, sizeof input_buttons);
      input_buttons[0][INPUT_BUTTON_A] = a_held;
      machine_emulate_frame();
   }

   // Each press takes two frames, one held and one released. The release is needed because the
   // cartridge counts presses and not held frames: press_a(3) runs six frames and adds 3.
   void press_a(int times)
   {
      for (int i = 0; i < times; i++) {
         run_frame(true);
         run_frame(false);
      }
   }

   // $6000 is the first byte of the battery RAM, so the same count is byte 0 of the .sav file once
   // that is written.
   int presses_counted(void) { return cpu_read(0x6000); }
};

// GTEST_SKIP returns from the function it stands in, so this has to be a macro in the test body; a
// helper function would leave only itself and the test would run on.
#define REQUIRE_PRESSES()                                                                      \
   if (presses.empty())                                                                        \
   GTEST_SKIP() << "test cartridge presses was not assembled (cc65 missing?)"

// ---------------------------------------------------------------- opening and closing

TEST_F(GuiCommands, OpenRunsTheCartridgeWithItsSlotTitlesAndItems)
{
   REQUIRE_PRESSES();
   // A state file of the image about to be opened: only its title is read.
   std::vector<uint8_t> state = {'Q', 'V', 'S', 'S', 0x00, 0x01};
   // The array is padded with zeros to 16 bytes, so the file is 6 bytes of header and 16 of title,
   // 22 in all. Other tests look for the title at offset 6 too.
   const char title[16] = "Level 2";
   state.insert(state.end(), title, title + 16);
   write_bytes("game.qv2", state);

   // Checked before the opening, so that the enabled items below are known to be its doing.
   EXPECT_TRUE(gui_test_disabled(gui_resume));
   EXPECT_EQ(open_copy("game.nes"), D_CLOSE);
   EXPECT_TRUE(rom_is_loaded);
   EXPECT_STREQ(global_rom.file_name, "game.nes");
   EXPECT_STREQ(gui_state_titles[2], "Level 2");
   // The ampersand marks the next character as the item's keyboard shortcut in an Allegro menu.
   // Slot 2 takes its title from the file written above, and slot 3 has no file.
   EXPECT_STREQ(gui_state_select_menu[2].text, "&2: Level 2");
   EXPECT_STREQ(gui_state_select_menu[3].text, "&3: Empty");
   for (int (*proc)(void) : {gui_resume, gui_close_rom, gui_save_snapshot, gui_soft_reset, gui_hard_reset,
                             gui_cheat_manager, gui_video_flip_mirroring})
      EXPECT_FALSE(gui_test_disabled(proc));
   EXPECT_FALSE(submenu_item(gui_replay_menu)->flags & D_DISABLED);
   EXPECT_FALSE(submenu_item(gui_save_state_menu)->flags & D_DISABLED);

   press_a(3);
   EXPECT_EQ(presses_counted(), 3) << "the opened cartridge runs";
}

TEST_F(GuiCommands, OpeningAnotherClosesTheRunningOneWithItsBattery)
{
   REQUIRE_PRESSES();
   ASSERT_EQ(open_copy("first.nes"), D_CLOSE);
   // Two presses give the first cartridge a count of its own, which must turn up as byte 0 of
   // first.sav although that cartridge is never closed explicitly.
   press_a(2);
   ASSERT_EQ(open_copy("second.nes"), D_CLOSE);
   EXPECT_STREQ(global_rom.file_name, "second.nes");
   EXPECT_EQ(read_bytes("first.sav").at(0), 2) << "the first cartridge's battery RAM was written at its close";
}

TEST_F(GuiCommands, OpeningAnotherStartsTheSoundUnitAfresh)
{
   REQUIRE_PRESSES();
   ASSERT_EQ(papu_init(), 0);
   ASSERT_EQ(open_copy("first.nes"), D_CLOSE);
   ASSERT_NE(apu_current_context, nullptr);
   // A tone the first cartridge left playing.
   apu_apply_register(0x4015, 0x01);
   // The channel was enabled through $4015 first because the length counter loads only while its
   // channel is enabled. The write to $4003 below does the loading, so it has to come last.
   apu_apply_register(0x4000, 0x3F);
   apu_apply_register(0x4002, 0x80);
   apu_apply_register(0x4003, 0x08);
   // Guards the test itself: without a running length counter the zeros expected below would prove
   // nothing.
   ASSERT_NE(apu_current_context->square_1.length, 0);

   ASSERT_EQ(open_copy("second.nes"), D_CLOSE);
   // The length counter, the raw register copy and the status are checked separately, since
   // clearing one of them would not show that the others were cleared.
   EXPECT_EQ(apu_current_context->square_1.length, 0);
   EXPECT_EQ(apu_current_context->square_1.registers[0], 0);
   EXPECT_EQ(apu_current_context->status_register, 0);
   papu_exit();
}

TEST_F(GuiCommands, AnImageThatDoesNotLoadLeavesTheCartridgeRunning)
{
   REQUIRE_PRESSES();
   ASSERT_EQ(open_copy("game.nes"), D_CLOSE);
   std::ofstream("garbage.nes") << "not a cartridge";
   // One file that is no cartridge and one that does not exist take the same path: the same
   // message, and the menus stay open.
   EXPECT_EQ(gui_open_rom("garbage.nes"), D_O_K);
   EXPECT_EQ(gui_open_rom("missing.nes"), D_O_K);
   EXPECT_EQ(messages(), (std::vector<std::string>{"Failed to load ROM!", "Failed to load ROM!"}));
   EXPECT_STREQ(global_rom.file_name, "game.nes");
   press_a(1);
   // The count goes from 0 to 1 on the cartridge opened first, so neither failed attempt closed it
   // or touched its memory.
   EXPECT_EQ(presses_counted(), 1);
}

TEST_F(GuiCommands, AnUnsupportedBoardIsRefusedBeforeAnythingCloses)
{
   REQUIRE_PRESSES();
   ASSERT_EQ(open_copy("game.nes"), D_CLOSE);
   press_a(1);
   // The refused image asks for the opposite mirroring, so the test can notice a change only if
   // the running cartridge starts out horizontal.
   ASSERT_EQ(ppu_get_mirroring(), PPU_MIRRORING_HORIZONTAL);
   // A copy of the read and write tables, compared byte by byte below. The mirroring value alone
   // could be right while the tables behind it had moved.
   const ppu_name_table_setup before = ppu_get_name_table_setup();

   // Board 13 is not in the table; the header asks for vertical mirroring.
   write_bytes("unknown.nes", cart_image(1, 1, 0xD1));
   // In the header byte 0xD1 the high nibble, 0xD, is the board number 13 named in the message,
   // and the low bit asks for vertical mirroring.
   EXPECT_EQ(gui_open_rom("unknown.nes"), D_O_K);
   EXPECT_EQ(messages(), (std::vector<std::string>{"Failed to load ROM: memory mapper #13 is not supported."}));
   EXPECT_STREQ(global_rom.file_name, "game.nes");
   EXPECT_TRUE(rom_is_loaded);
   EXPECT_EQ(ppu_get_mirroring(), PPU_MIRRORING_HORIZONTAL) << "the refused image's mirroring stayed";
   const ppu_name_table_setup after = ppu_get_name_table_setup();
   EXPECT_EQ(std::memcmp(before.read, after.read, sizeof before.read), 0);
   EXPECT_EQ(std::memcmp(before.write, after.write, sizeof before.write), 0);
   // No battery file may appear under the refused name, which would mean that it had been treated
   // as a loaded cartridge.
   EXPECT_FALSE(fs::exists("unknown.sav"));
   press_a(1);
   EXPECT_EQ(presses_counted(), 2) << "the running cartridge goes on";
}

// A board in the table that refuses the image (MMC5 without character ROM)
// can only be found out once the running cartridge is closed: the menu then
// stays open without a cartridge, says which board refused, and the next
// image opens as usual.
TEST_F(GuiCommands, ABoardThatRefusesTheImageLeavesNoCartridge)
{
   REQUIRE_PRESSES();
   ASSERT_EQ(open_copy("game.nes"), D_CLOSE);
   press_a(1);
   // The high nibble of 0x50 gives board 5, and the 0 before it leaves the image without character
   // ROM, which is what the board refuses.
   write_bytes("refused.nes", cart_image(2, 0, 0x50));
   // A state file of the refused image: its title must not stay in the menu.
   std::vector<uint8_t> state = {'Q', 'V', 'S', 'S', 0x00, 0x01};
   const char title[16] = "Stale";
   state.insert(state.end(), title, title + 16);
   write_bytes("refused.qv0", state);

   // The console is captured because a refusal must come back as an ordinary failure, with no
   // PANIC text and, as checked below, no request to quit.
   testing::internal::CaptureStderr();
   EXPECT_EQ(gui_open_rom("refused.nes"), D_O_K);
   const std::string console = testing::internal::GetCapturedStderr();
   EXPECT_EQ(console.find("PANIC"), std::string::npos) << console;
   EXPECT_FALSE(rom_is_loaded);
   EXPECT_EQ(quit_requested(), QUIT_NONE) << "the program goes on";
   EXPECT_EQ(read_bytes("game.sav").at(0), 1) << "the running cartridge's battery RAM was written";
   EXPECT_EQ(messages(),
             (std::vector<std::string>{"Failed to load ROM: memory mapper #5 (MMC5 + ExSound) refused the image."}));
   // The same items that a successful opening enables, now all expected to be disabled, because
   // the old cartridge is gone and no new one took its place.
   for (int (*proc)(void) : {gui_resume, gui_close_rom, gui_save_snapshot, gui_soft_reset, gui_hard_reset,
                             gui_cheat_manager, gui_video_flip_mirroring})
      EXPECT_TRUE(gui_test_disabled(proc));
   EXPECT_TRUE(submenu_item(gui_save_state_menu)->flags & D_DISABLED);
   EXPECT_STREQ(gui_state_titles[0], "Empty");
   EXPECT_STREQ(gui_state_select_menu[0].text, "&0: Empty");

   ASSERT_EQ(open_copy("game.nes"), D_CLOSE);
   press_a(1);
   // One press gives 2 and not 1: game.sav was written with 1 when the cartridge was closed for
   // the refused image, and this opening loaded it again.
   EXPECT_EQ(presses_counted(), 2) << "the next cartridge opens and runs";
}

// Main > Open... in [gui] open_path: a folder that does not exist (typed
// into the selector, or stored and removed since) is never where the next
// selector starts; the nearest folder above it that exists is. Paths are
// relative to the test's folder; "sub" exists in it.
struct OpenFolderCase {
   const char *name;
   const char *stored;   // [gui] open_path before
   const char *start;    // where the selector starts
   const char *typed;    // what the user leaves in the path (null: as it starts)
   bool confirmed;
   const char *kept;     // [gui] open_path after, and where the next selector starts
};

class GuiOpenFolder : public GuiCommands, public testing::WithParamInterface<OpenFolderCase> {};

TEST_P(GuiOpenFolder, StartsAndStoresAFolderThatExists)
{
   const OpenFolderCase &c = GetParam();
   fs::create_directory("sub");
   const std::string here = fs::current_path().string() + "/";
   // The table holds relative paths. They are made absolute here, so an empty stored path stands
   // for the test's own folder.
   set_config_string("gui", "open_path", (here + c.stored).c_str());
   GuiDialogScript script;
   // Plays the user in the file selector: it overwrites the path, or leaves it as it started when
   // typed is null, and returns 1 for OK or 0 for Cancel.
   script.on_file_select = [&](char *path, int size) {
      if (c.typed)
         ustrzcpy(path, size, (here + c.typed).c_str());
      return c.confirmed ? 1 : 0;
   };

   EXPECT_EQ(gui_open_file(), D_O_K);
   EXPECT_EQ(get_config_string("gui", "open_path", ""), here + c.kept);
   // The confirmed cases all name an image that does not exist, so each ends in the load message;
   // a cancelled selector must say nothing. The folder is stored although the load failed.
   EXPECT_EQ(messages(), c.confirmed ? std::vector<std::string>{"Failed to load ROM!"} : std::vector<std::string>{});
   // The second selector is cancelled at once. It is opened only to record where it starts, which
   // must be the folder kept by the first.
   script.on_file_select = [](char *, int) { return 0; };
   EXPECT_EQ(gui_open_file(), D_O_K);
   EXPECT_EQ(script.file_select_starts, (std::vector<std::string>{here + c.start, here + c.kept}));
   EXPECT_FALSE(rom_is_loaded);
}

// For "sub/gone/x/game.nes" the search upwards passes x and gone, which do not exist, and stops at
// sub, so "sub/" is kept. For "gone/deeper/game.nes" nothing below the test's folder exists, so
// the folder itself is kept, written as an empty string.
INSTANTIATE_TEST_SUITE_P(
   Table, GuiOpenFolder,
   testing::Values(OpenFolderCase{"TypedIntoMissingFolders", "", "", "gone/deeper/game.nes", true, ""},
                   OpenFolderCase{"CancelledInAMissingFolder", "", "", "gone/", false, ""},
                   OpenFolderCase{"MissingBelowAnExistingFolder", "", "", "sub/gone/x/game.nes", true, "sub/"},
                   OpenFolderCase{"MissingFileInAFolderThatExists", "", "", "sub/game.nes", true, "sub/"},
                   OpenFolderCase{"StoredFolderRemovedSince", "sub/gone/", "sub/", nullptr, false, "sub/"},
                   OpenFolderCase{"StoredFolderThatExists", "sub/", "sub/", nullptr, false, "sub/"}),
   [](const testing::TestParamInfo<OpenFolderCase> &info) { return std::string(info.param.name); });

// A cartridge in a folder whose name holds a line break opens, but neither
// its folder nor its path is stored: in the settings file the text after the
// break would be read as settings of its own.
TEST_F(GuiCommands, PathsWithLineBreaksAreNotStored)
{
   REQUIRE_PRESSES();
   const std::string here = fs::current_path().string() + "/";
   // Both line feed and carriage return are tried. In the second round the cartridge of the first
   // is still running, so that opening replaces a running one.
   for (const char *folder : {"two\nlines/", "two\rlines/"}) {
      SCOPED_TRACE(folder);
      fs::create_directory(folder);
      fs::copy_file(presses, std::string(folder) + "game.nes", fs::copy_options::overwrite_existing);
      // Set to a known good folder before each round; finding it unchanged afterwards shows that
      // the new folder was not stored.
      set_config_string("gui", "open_path", here.c_str());
      GuiDialogScript script;
      script.on_file_select = [&](char *path, int size) {
         ustrzcpy(path, size, (here + folder + "game.nes").c_str());
         return 1;
      };
      EXPECT_EQ(gui_open_file(), D_CLOSE);
      EXPECT_TRUE(rom_is_loaded);
      EXPECT_EQ(get_config_string("gui", "open_path", ""), here);
      // The recent list is stored as well, so the path must be missing from it even though the
      // cartridge opened.
      EXPECT_STREQ(gui_recent_paths[0], "");
   }
}

// The title dialogs of Save and Record > Start, typed into by a scripted
// user: a title of two-byte characters stops where its file's 16 bytes end,
// and the file holds exactly what the field showed.
struct TitleDialogCase {
   const char *name;
   int (*command)(void);
   int (*stop)(void); // finishes the file, or null
   // The address of the dialog pointer, not the pointer itself: the table is built before any
   // session exists, and the value is read only when the dialog runs.
   DIALOG **dialog;
   const char *file;
   // The title rows of this kind of file, states or replays. The test reads row 0 because both
   // commands work on slot 0 here.
   char (*titles)[GUI_TEXT_SIZE];
};

class GuiTitleDialog : public GuiCommands, public testing::WithParamInterface<TitleDialogCase> {};

TEST_P(GuiTitleDialog, StoresWhatTheFieldShows)
{
   REQUIRE_PRESSES();
   const TitleDialogCase &c = GetParam();
   ASSERT_EQ(open_copy("game.nes"), D_CLOSE);
   // With the menu interface active the commands ask for a title. Tests that leave this at 0 need
   // no script for the dialog and get "Untitled".
   gui_active = 1;
   GuiDialogScript script;
   std::string shown;
   script.on_run_dialog = [&](DIALOG *dialog) {
      EXPECT_EQ(dialog, *c.dialog);
      DIALOG &edit = dialog[GUI_TITLE_DIALOG_EDIT];
      EXPECT_STREQ((const char *)edit.dp, "Untitled") << "a slot without a file offers Untitled";
      // Empties the field by writing a terminator at its start. In Allegro's edit field d2 is the
      // cursor, so it has to go back to 0 as well or typing would go on behind the end of the
      // text.
      usetc((char *)edit.dp, 0);
      edit.d2 = 0;
      // Twelve characters of two bytes would need 24 bytes. Eight fill the 16 bytes and the last
      // four must be turned away whole, without half a character being kept.
      for (int i = 0; i < 12; i++)
         edit.proc(MSG_UCHAR, &edit, 0xE9); // e with an acute accent, two bytes
      shown = (const char *)edit.dp;
      return (int)GUI_TITLE_DIALOG_OK;
   };

   EXPECT_EQ(c.command(), D_CLOSE);
   // A recording has to be finished before its file is read; a saved state is complete as soon as
   // the command returns.
   if (c.stop)
      c.stop();
   gui_active = 0;
   ASSERT_EQ(script.dialogs_run.size(), 1u);
   EXPECT_EQ(shown, "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9") << "eight fill the 16 bytes";
   const std::vector<uint8_t> bytes = read_bytes(c.file);
   ASSERT_GE(bytes.size(), 6u + SAVE_TITLE_SIZE);
   // A title that fills all 16 bytes has no terminating zero in the file, so the length is bounded
   // with strnlen. A plain string construction would run on into the data behind it.
   const std::string stored((const char *)bytes.data() + 6, strnlen((const char *)bytes.data() + 6, SAVE_TITLE_SIZE));
   EXPECT_EQ(stored, shown);
   EXPECT_EQ(std::string(c.titles[0]), shown) << "the slot shows the same title";
}

INSTANTIATE_TEST_SUITE_P(
   Table, GuiTitleDialog,
   testing::Values(TitleDialogCase{"SaveState", gui_save_state, nullptr, &gui_save_state_dialog, "game.qv0",
                                   gui_state_titles},
                   TitleDialogCase{"RecordReplay", gui_replay_record_start, gui_replay_record_stop,
                                   &gui_record_replay_dialog, "game.qr0", gui_replay_titles}),
   [](const testing::TestParamInfo<TitleDialogCase> &info) { return std::string(info.param.name); });

struct RegionCase {
   const char *name;
   int setting;
   const char *file_name;
   int machine_type;
};

class GuiRegion : public GuiCommands, public testing::WithParamInterface<RegionCase> {};

TEST_P(GuiRegion, FollowsTheSettingAndTheFileName)
{
   REQUIRE_PRESSES();
   const RegionCase &c = GetParam();
   machine_region_setting = c.setting;
   // Starts from NTSC, so a PAL result can only come from the opening.
   machine_type = MACHINE_TYPE_NTSC;
   ASSERT_EQ(open_copy(c.file_name), D_CLOSE);
   EXPECT_EQ(machine_type, c.machine_type);
}

// The automatic setting takes "(E)" for PAL and is case-sensitive, so "(e)" stays NTSC. A fixed
// setting wins over the name in both directions.
INSTANTIATE_TEST_SUITE_P(
   Table, GuiRegion,
   testing::Values(RegionCase{"AutomaticEurope", MACHINE_REGION_AUTOMATIC, "x (E).nes", MACHINE_TYPE_PAL},
                   RegionCase{"AutomaticLowerCase", MACHINE_REGION_AUTOMATIC, "x (e).nes", MACHINE_TYPE_NTSC},
                   RegionCase{"AutomaticPlain", MACHINE_REGION_AUTOMATIC, "x.nes", MACHINE_TYPE_NTSC},
                   RegionCase{"NtscOverTheName", MACHINE_REGION_NTSC, "x (E).nes", MACHINE_TYPE_NTSC},
                   RegionCase{"Pal", MACHINE_REGION_PAL, "x.nes", MACHINE_TYPE_PAL}),
   [](const testing::TestParamInfo<RegionCase> &info) { return std::string(info.param.name); });

TEST_F(GuiCommands, CloseWritesTheFilesAndDisablesTheCartridgeItems)
{
   REQUIRE_PRESSES();
   ASSERT_EQ(open_copy("game.nes"), D_CLOSE);
   press_a(4);
   // With one entry in the patch table the close has something to write to game.qpt.
   cpu_patch_count = 1;
   cpu_patches[0] = {0, "Lives", 0x0700, 9, 3, 1};
   // D_REDRAW keeps the menu interface open and draws it again, since there is no game to go back
   // to.
   EXPECT_EQ(gui_close_rom(), D_REDRAW);
   EXPECT_FALSE(rom_is_loaded);
   EXPECT_EQ(read_bytes("game.sav").at(0), 4);
   EXPECT_TRUE(fs::exists("game.qpt"));
   EXPECT_TRUE(gui_test_disabled(gui_close_rom));
   EXPECT_TRUE(gui_test_disabled(gui_resume));
   EXPECT_FALSE(gui_test_disabled(gui_open_file));
   // The patch table is global and TearDown leaves it alone, so the entry has to be dropped here
   // or later tests would run with it.
   cpu_patch_count = 0;
}

// ---------------------------------------------------------------- recent list

TEST_F(GuiCommands, OpeningFromTheRecentListKeepsItsOrder)
{
   REQUIRE_PRESSES();
   fs::copy_file(presses, "a.nes");
   fs::copy_file(presses, "b.nes");
   gui_set_recent_entry(0, "a.nes");
   gui_set_recent_entry(1, "b.nes");
   // Opens entry 1. That path is already in the list, so it stays in second place and does not
   // move to the top.
   EXPECT_EQ(gui_open_recent_1(), D_CLOSE);
   EXPECT_STREQ(global_rom.file_name, "b.nes");
   EXPECT_STREQ(gui_recent_paths[0], "a.nes");
   EXPECT_STREQ(gui_recent_paths[1], "b.nes");
   EXPECT_STREQ(gui_open_recent_menu[1].text, "&1: b.nes");
}

TEST_F(GuiCommands, ClearEmptiesTheListWhateverTheLock)
{
   // The first and the last entry are filled, so a clear that stopped short at either end would be
   // noticed.
   gui_set_recent_entry(0, "/games/a.nes");
   gui_set_recent_entry(9, "/games/j.nes");
   EXPECT_EQ(gui_toggle_lock_recent(), D_O_K);
   EXPECT_TRUE(gui_lock_recent);
   EXPECT_TRUE(gui_test_checked(gui_toggle_lock_recent));
   EXPECT_EQ(gui_clear_recent(), D_O_K);
   for (int n = 0; n < GUI_RECENT_COUNT; n++) {
      EXPECT_STREQ(gui_recent_paths[n], "");
      char label[16];
      std::snprintf(label, sizeof label, "&%d: Empty", n);
      EXPECT_STREQ(gui_open_recent_menu[n].text, label);
      EXPECT_TRUE(gui_open_recent_menu[n].flags & D_DISABLED);
   }
   // Clearing works on a locked list and leaves the lock on; only the toggle below releases it.
   EXPECT_TRUE(gui_lock_recent);
   EXPECT_EQ(gui_toggle_lock_recent(), D_O_K);
   EXPECT_FALSE(gui_test_checked(gui_toggle_lock_recent));
}

// ---------------------------------------------------------------- hot keys

struct HotKeyCase {
   const char *name;
   int scancode;
   int mode;                           // input_mode when the key comes
   std::vector<std::string> messages;  // what it says
   const char *file;                   // a file it writes, or null
   int mode_after;                     // -1: unchanged
   int slot_after;
};

class GuiHotKey : public GuiCommands, public testing::WithParamInterface<HotKeyCase> {};

TEST_P(GuiHotKey, ActsOrIsRefusedByTheInputMode)
{
   REQUIRE_PRESSES();
   const HotKeyCase &c = GetParam();
   ASSERT_EQ(open_copy("game.nes"), D_CLOSE);
   clear_messages();
   // Only the mode bits are set; no replay is really open. This shows that the hot keys decide by
   // input_mode alone, and F12 even ends a recording that has no file.
   input_mode = c.mode;
   gui_handle_key(hot_key(c.scancode));
   EXPECT_EQ(messages(), c.messages);
   if (c.file) {
      EXPECT_TRUE(fs::exists(c.file)) << c.file;
   }
   EXPECT_EQ(input_mode, c.mode_after < 0 ? c.mode : c.mode_after);
   EXPECT_EQ(gui_state_slot, c.slot_after);
}

const std::vector<std::string> none;

// The refusals differ by mode. Recording refuses the loads (F4, F6) but not a save (F5), playback
// refuses F4 and F12, and while chatting a digit does nothing but F3 still saves. Refused keys
// stay silent, so those rows expect no messages.
INSTANTIATE_TEST_SUITE_P(
   Table, GuiHotKey,
   testing::Values(
      HotKeyCase{"DigitChoosesTheSlot", KEY_7, LIVE, {"Machine state slot set to 7."}, nullptr, -1, 7},
      HotKeyCase{"DigitWhileRecording", KEY_3, RECORDING, {"Machine state slot set to 3."}, nullptr, -1, 3},
      HotKeyCase{"DigitWhileChatting", KEY_7, CHAT, none, nullptr, -1, 0},
      HotKeyCase{"KeypadDigit", KEY_7_PAD, LIVE, none, nullptr, -1, 0},
      HotKeyCase{"F1Snapshot", KEY_F1, LIVE, {"Snapshot saved to snap0000.pcx."}, "snap0000.pcx", -1, 0},
      HotKeyCase{"F3QuickSave", KEY_F3, LIVE, none, "game.qsv", -1, 0},
      HotKeyCase{"F3WhileChatting", KEY_F3, CHAT, none, "game.qsv", -1, 0},
      HotKeyCase{"F4WithoutAQuickSave", KEY_F4, LIVE, {"Quick Load failed."}, nullptr, -1, 0},
      HotKeyCase{"F4WhileRecording", KEY_F4, RECORDING, none, nullptr, -1, 0},
      HotKeyCase{"F4DuringPlayback", KEY_F4, PLAYBACK, none, nullptr, -1, 0},
      HotKeyCase{"F5SavesWithoutAsking", KEY_F5, LIVE, {"Machine state saved in slot 0."}, "game.qv0", -1, 0},
      HotKeyCase{"F5WhileRecording", KEY_F5, RECORDING, {"Machine state saved in slot 0."}, "game.qv0", -1, 0},
      HotKeyCase{"F6WithoutAState", KEY_F6, LIVE, {"Failed to open machine state file."}, nullptr, -1, 0},
      HotKeyCase{"F6WhileRecording", KEY_F6, RECORDING, none, nullptr, -1, 0},
      HotKeyCase{"F7BothSpriteLayers", KEY_F7, LIVE,
                 {"Video sprites layer A disabled.", "Video sprites layer B disabled."}, nullptr, -1, 0},
      HotKeyCase{"F8Background", KEY_F8, LIVE, {"Video background layer disabled."}, nullptr, -1, 0},
      HotKeyCase{"F10BelongsToTheVideoOutput", KEY_F10, LIVE, none, nullptr, -1, 0},
      HotKeyCase{"F12StartsRecording", KEY_F12, LIVE, {"Replay recording session started."}, nullptr,
                 RECORDING, 0},
      HotKeyCase{"F12StopsRecording", KEY_F12, RECORDING, {"Replay recording session stopped."}, nullptr, LIVE, 0},
      HotKeyCase{"F12DuringPlayback", KEY_F12, PLAYBACK, none, nullptr, -1, 0},
      HotKeyCase{"LetterKey", KEY_A, LIVE, none, nullptr, -1, 0}),
   [](const testing::TestParamInfo<HotKeyCase> &info) { return std::string(info.param.name); });

TEST_F(GuiCommands, DigitsMoveTheSlotButNotTheCheckMark)
{
   gui_update_menus();
   gui_handle_key(hot_key(KEY_4));
   EXPECT_EQ(gui_state_slot, 4);
   // The key changes only the slot number. The mark stays on slot 0 until gui_update_menus runs
   // again, which the next lines show by calling it.
   EXPECT_TRUE(gui_test_checked(gui_state_select_0));
   gui_update_menus();
   EXPECT_TRUE(gui_test_checked(gui_state_select_4));
}

TEST_F(GuiCommands, F2AndF7FollowTheirMenuItems)
{
   gui_handle_key(hot_key(KEY_F2));
   EXPECT_TRUE(video_display_status);
   EXPECT_TRUE(gui_test_checked(gui_toggle_status));
   gui_handle_key(hot_key(KEY_F7));
   EXPECT_FALSE(gui_test_checked(gui_video_sprites_a));
   EXPECT_FALSE(gui_test_checked(gui_video_sprites_b));
   gui_handle_key(hot_key(KEY_F7));
   // F7 reports layer A and then layer B, so the last message is about B.
   EXPECT_EQ(messages().back(), "Video sprites layer B enabled.");
   EXPECT_TRUE(gui_test_checked(gui_video_sprites_b));
   // The second F2 also puts the global status flag back, which TearDown does not reset.
   gui_handle_key(hot_key(KEY_F2));
   EXPECT_FALSE(video_display_status);
}

// With the menu interface disabled in the settings its menus are never made;
// the hot keys work all the same.
TEST_F(GuiCommands, HotKeysWithoutTheMenus)
{
   REQUIRE_PRESSES();
   ASSERT_EQ(open_copy("game.nes"), D_CLOSE);
   // Destroys the menus while the cartridge keeps running. TearDown resets the pointer again,
   // which does nothing on an empty one.
   session.reset();
   clear_messages();
   std::vector<uint8_t> state = {'Q', 'V', 'S', 'S', 0x00, 0x01};
   const char title[16] = "Level 2";
   state.insert(state.end(), title, title + 16);
   // Written after the opening, so its title was not read then. F5 has to pick it up from the file
   // or from the slot change, and must not overwrite it with "Untitled".
   write_bytes("game.qv2", state);
   // The two F12 start and stop a recording, which leaves game.qr0 behind. Digit 2 has to come
   // before F5 so that the state goes to slot 2 and not slot 0.
   for (int scancode : {KEY_F2, KEY_F7, KEY_F8, KEY_F12, KEY_F12, KEY_2, KEY_F5})
      gui_handle_key(hot_key(scancode));
   EXPECT_EQ(messages(),
             (std::vector<std::string>{"Video sprites layer A disabled.", "Video sprites layer B disabled.",
                                       "Video background layer disabled.", "Replay recording session started.",
                                       "Replay recording session stopped.", "Machine state slot set to 2.",
                                       "Machine state saved in slot 2."}));
   EXPECT_TRUE(fs::exists("game.qr0"));
   EXPECT_EQ(std::string((const char *)read_bytes("game.qv2").data() + 6), "Level 2") << "F5 keeps the slot's title";
   video_display_status = 0;
}

TEST_F(GuiCommands, F9HalvesTheFrameTimerAndTheSoundFrames)
{
   machine_set_host(&counted_host);
   timer_starts = 0;
   gui_handle_key(hot_key(KEY_F9));
   EXPECT_TRUE(half_speed);
   EXPECT_EQ(timer_starts, 2) << "both timers installed again";
   // The speed is the length of one frame in timer ticks, so half speed doubles it: clock / 30
   // where full speed has clock / 60.
   EXPECT_EQ(frame_timer_speed, MACHINE_TIMER_CLOCK / 30);
   // Each frame lasts twice as long and so needs twice the samples: at a rate of 44100, 1470 and
   // not 735.
   EXPECT_EQ(papu_samples_per_frame, audio_sample_rate / 30);
   gui_handle_key(hot_key(KEY_F9));
   EXPECT_FALSE(half_speed);
   EXPECT_EQ(frame_timer_speed, MACHINE_TIMER_CLOCK / 60);
   machine_set_host(nullptr);
}

// ---------------------------------------------------------------- machine states

TEST_F(GuiCommands, QuickLoadRunsOnAsAfterTheQuickSave)
{
   REQUIRE_PRESSES();
   ASSERT_EQ(open_copy("game.nes"), D_CLOSE);
   press_a(2);
   EXPECT_EQ(gui_quick_save(), D_CLOSE);
   std::vector<uint8_t> file = read_bytes("game.qsv");
   // 22 bytes are the 6 of the header and the 16 of the title, so the read at offset 6 below stays
   // inside the file.
   ASSERT_GE(file.size(), 22u);
   EXPECT_EQ(std::string((const char *)file.data() + 6), "QUICKSAVE");
   press_a(1);
   const int after_save = presses_counted();
   press_a(4);
   EXPECT_EQ(gui_quick_load(), D_CLOSE);
   // The count was 2 at the save, went to 3 and then to 7, and the load must bring back 2. One
   // more press then has to give 3 again, as it did right after the save.
   EXPECT_EQ(presses_counted(), 2);
   press_a(1);
   EXPECT_EQ(presses_counted(), after_save);
   EXPECT_TRUE(messages().empty());
}

TEST_F(GuiCommands, SaveAndRestoreUseTheSlotAndItsTitle)
{
   REQUIRE_PRESSES();
   ASSERT_EQ(open_copy("game.nes"), D_CLOSE);
   EXPECT_EQ(gui_state_select_6(), D_O_K);
   EXPECT_TRUE(gui_test_checked(gui_state_select_6));
   press_a(3);
   EXPECT_EQ(gui_save_state(), D_CLOSE);
   EXPECT_STREQ(gui_state_titles[6], "Untitled");
   EXPECT_STREQ(gui_state_select_menu[6].text, "&6: Untitled");
   press_a(2);
   EXPECT_EQ(gui_restore_state(), D_CLOSE);
   // Three presses were saved and two more made it 5, so a 3 shows that the state really came back
   // from slot 6.
   EXPECT_EQ(presses_counted(), 3);
   EXPECT_EQ(messages(), (std::vector<std::string>{"Machine state slot set to 6.", "Machine state saved in slot 6.",
                                                   "Machine state loaded from slot 6."}));

   // The autosave's quiet save.
   clear_messages();
   // While this flag is set the state is still saved and D_CLOSE returned, but the message is left
   // out, so a timed save does not interrupt the player.
   input_autosave_active = 1;
   EXPECT_EQ(gui_save_state(), D_CLOSE);
   input_autosave_active = 0;
   EXPECT_TRUE(messages().empty());
}

// Each command that writes a file says so when it fails, and the file of
// the slot stays as it was: a full disk stops every write half-way.
TEST_F(GuiCommands, FailedWritesSaySoAndKeepThePreviousFiles)
{
   REQUIRE_PRESSES();
   ASSERT_EQ(open_copy("game.nes"), D_CLOSE);
   // A good file of each kind is made first, in slot 0, so the failures below have something they
   // could destroy.
   ASSERT_EQ(gui_save_state(), D_CLOSE);
   ASSERT_EQ(gui_quick_save(), D_CLOSE);
   ASSERT_EQ(gui_replay_record_start(), D_CLOSE);
   ASSERT_EQ(gui_replay_record_stop(), D_O_K);
   const std::vector<std::string> files = {"game.qv0", "game.qsv", "game.qr0"};
   std::vector<std::vector<uint8_t>> previous;
   for (const std::string &name : files)
      previous.push_back(read_bytes(name));
   // Changes the machine after the good saves, so a state that did get written would differ from
   // the kept bytes.
   press_a(1);
   // A recording that fails to start must not lock any menu items, so the flags are compared again
   // at the end.
   const std::map<MENU *, bool> items = disabled_items();

   save_set_report_hook([](const char *) {});
   const int failures = save_failure_count();
   clear_messages();
   {
      // The block limits the full disk to these four commands; the files read below and those
      // written in TearDown are outside it.
      FullDisk full(100);
      EXPECT_EQ(gui_save_state(), D_O_K);
      EXPECT_EQ(gui_quick_save(), D_O_K);
      EXPECT_EQ(gui_replay_record_start(), D_O_K);
      EXPECT_EQ(gui_save_snapshot(), D_O_K);
   }
   save_set_report_hook(nullptr);
   EXPECT_EQ(messages(),
             (std::vector<std::string>{"Failed to open new machine state file.", "Quick Save failed.",
                                       "Failed to open new machine state file.",
                                       "Failed to save snapshot to snap0000.pcx."}));
   // One failure for each of the four commands, counted from the value before them because the
   // counter runs on across tests.
   EXPECT_EQ(save_failure_count(), failures + 4) << "each failure is reported for the exit code";
   for (size_t i = 0; i < files.size(); i++)
      EXPECT_EQ(read_bytes(files[i]), previous[i]) << files[i];
   EXPECT_FALSE(fs::exists("snap0000.pcx"));
   // A save that broke off must not leave its temporary file in the folder.
   for (const auto &entry : fs::directory_iterator("."))
      EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
   EXPECT_EQ(input_mode, LIVE);
   EXPECT_EQ(disabled_items(), items);
}

// Both resets start the program at its reset vector (and write the battery
// RAM, as every reset of the processor does) and close the menu interface.
TEST_F(GuiCommands, ResetsRestartTheGameAndCloseTheMenuInterface)
{
   REQUIRE_PRESSES();
   ASSERT_EQ(open_copy("game.nes"), D_CLOSE);
   // The processor keeps its reset vector low byte first: $FFFC holds the low half and $FFFD the
   // high half, so 0x00 and 0x80 would give 0x8000.
   const int vector = cpu_read(0xFFFC) | cpu_read(0xFFFD) << 8;
   for (int (*reset)(void) : {gui_soft_reset, gui_hard_reset}) {
      press_a(1);
      // The program has to be somewhere else beforehand, or finding it at the vector after the
      // reset would prove nothing.
      ASSERT_NE(cpu_state.pc, vector);
      // Removed before each reset, so the file read below can only have been written by that
      // reset.
      fs::remove("game.sav");
      EXPECT_EQ(reset(), D_CLOSE);
      EXPECT_EQ(cpu_state.pc, vector);
      EXPECT_EQ(read_bytes("game.sav").at(0), presses_counted());
   }
}

// ---------------------------------------------------------------- replays

struct ReplayCase {
   const char *name;
   bool playback;
   int mode;                     // input_mode while it runs
   int (*stop)(void);            // the Stop item it opens
   std::vector<int (*)(void)> locked_commands;
   // Addresses of the menu pointers, for the same reason as in the title dialog table: the
   // pointers are read when the test runs, with the session's menus in place.
   std::vector<MENU **> locked_submenus;
};

class GuiReplay : public GuiCommands {
 protected:
   // A replay of `frames` frames in slot 0, recorded from the menus.
   void record(int frames)
   {
      // A failed assertion leaves only this helper and not the test that called it; the test then
      // goes on and fails at its own checks.
      ASSERT_EQ(gui_replay_record_start(), D_CLOSE);
      for (int i = 0; i < frames; i++)
         ASSERT_EQ(input_process(), 0);
      ASSERT_EQ(gui_replay_record_stop(), D_O_K);
   }

   // One frame of the poll and the machine; the count of presses after it.
   int poll_and_run(void)
   {
      // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a
      // function that returns int. The poll comes before the machine so that the frame runs with
      // the buttons just read or played back.
      EXPECT_EQ(input_process(), 0);
      machine_render_frame = 1;
      machine_emulate_frame();
      scripted_frame++;
      return presses_counted();
   }
};

class GuiReplayState : public GuiReplay, public testing::WithParamInterface<ReplayCase> {};

TEST_P(GuiReplayState, LocksExactlyItsItemsAndGivesThemBack)
{
   REQUIRE_PRESSES();
   const ReplayCase &c = GetParam();
   ASSERT_EQ(open_copy("game.nes"), D_CLOSE);
   // Playback needs a replay in slot 0. It is recorded before the flags are noted, so that its own
   // locking and unlocking stays out of the comparison.
   if (c.playback)
      record(3);
   // NetPlay as a later session may have left it: enabled.
   submenu_item(gui_netplay_menu)->flags &= ~D_DISABLED;
   // Taken after NetPlay was enabled; had it still been disabled, locking it would not show up as
   // a change.
   const std::map<MENU *, bool> before = disabled_items();

   EXPECT_EQ(c.playback ? gui_replay_play_start() : gui_replay_record_start(), D_CLOSE);
   EXPECT_EQ(input_mode, c.mode);

   // The set holds every item whose flag flips, in either direction: the Stop item becomes
   // enabled, while NetPlay and the table's items become disabled.
   std::set<MENU *> expected = {gui_test_item(c.stop), submenu_item(gui_netplay_menu)};
   for (int (*proc)(void) : c.locked_commands)
      expected.insert(gui_test_item(proc));
   for (MENU **submenu : c.locked_submenus)
      expected.insert(submenu_item(*submenu));
   std::set<MENU *> changed;
   for (const auto &[item, was_disabled] : disabled_items())
      if (was_disabled != before.at(item))
         changed.insert(item);
   // Comparing whole sets catches an item that was not locked as well as one that was locked
   // without need.
   EXPECT_EQ(changed, expected);
   // The set does not tell the direction of a change, so the Stop item is checked on its own.
   EXPECT_FALSE(gui_test_disabled(c.stop));

   EXPECT_EQ(c.stop(), D_O_K);
   EXPECT_EQ(input_mode, LIVE);
   EXPECT_EQ(disabled_items(), before);
}

// Both modes lock Open, the recent list, the slot choice and their own Start. Recording adds the
// Play menu and the autosave; playback adds the Record menu, the resets, the loads and the cheats,
// but leaves saving open.
INSTANTIATE_TEST_SUITE_P(
   Table, GuiReplayState,
   testing::Values(ReplayCase{"Recording", false, RECORDING, gui_replay_record_stop,
                              {gui_open_file, gui_replay_record_start},
                              {&gui_open_recent_menu, &gui_replay_select_menu, &gui_replay_play_menu,
                               &gui_autosave_menu}},
                   ReplayCase{"Playback", true, PLAYBACK, gui_replay_play_stop,
                              {gui_open_file, gui_replay_play_start, gui_soft_reset, gui_hard_reset,
                               gui_quick_load, gui_restore_state, gui_cheat_manager},
                              {&gui_open_recent_menu, &gui_replay_select_menu, &gui_replay_record_menu}}),
   [](const testing::TestParamInfo<ReplayCase> &info) { return std::string(info.param.name); });

TEST_F(GuiReplay, RecordingShowsItsTitleAndPlaysBackTheSameFrames)
{
   REQUIRE_PRESSES();
   ASSERT_EQ(open_copy("game.nes"), D_CLOSE);
   // One press before the recording gives a start count other than 0, so playback must also
   // restore the state in which the recording began.
   press_a(1);
   EXPECT_EQ(gui_replay_select_2(), D_O_K);
   EXPECT_TRUE(gui_test_checked(gui_replay_select_2));
   EXPECT_EQ(gui_replay_record_start(), D_CLOSE);
   EXPECT_STREQ(gui_replay_select_menu[2].text, "&2: Untitled");
   // The poll records what the scripted keyboard holds.
   std::vector<int> seen;
   for (int frame = 0; frame < 12; frame++)
      seen.push_back(poll_and_run());
   // Twelve frames of the script hold three presses, added to the one made before the recording.
   ASSERT_EQ(seen.back(), 1 + 3) << "the script pressed A three times";
   EXPECT_EQ(gui_replay_record_stop(), D_O_K);
   EXPECT_STREQ(gui_replay_titles[2], "Untitled");
   ASSERT_TRUE(fs::exists("game.qr2"));

   // Takes the count from 4 to 7, away from both the start and the end of the recording; playback
   // can match only if it goes back to the recorded start.
   press_a(3);
   clear_messages();
   EXPECT_EQ(gui_replay_play_start(), D_CLOSE);
   std::vector<int> played;
   // Playback clears its own bit when the frames run out. The limit of 100 keeps the test from
   // hanging if that never happens.
   while ((input_mode & INPUT_MODE_PLAYBACK) && played.size() < 100)
      played.push_back(poll_and_run());
   // Compares the count after each frame and also the number of frames, so a replay one frame too
   // short or too long fails.
   EXPECT_EQ(played, seen);
   EXPECT_EQ(input_mode, LIVE);
   EXPECT_EQ(messages(), (std::vector<std::string>{"Replay playback started.", "Replay playback finished."}));
}

TEST_F(GuiReplay, StoppingWhileChattingKeepsTheChatLine)
{
   REQUIRE_PRESSES();
   ASSERT_EQ(open_copy("game.nes"), D_CLOSE);
   record(2);
   ASSERT_EQ(gui_replay_play_start(), D_CLOSE);
   // Puts the chat line on top of the running playback. Stopping must then clear only the replay
   // bits: setting the live mode outright would throw the player out of the line being typed.
   input_mode = (input_mode & ~INPUT_MODE_LIVE) | INPUT_MODE_CHAT;
   gui_stop_replay();
   EXPECT_EQ(input_mode, CHAT);
}

TEST_F(GuiReplay, StoppedFromTheMenuInterfaceSaysStopped)
{
   REQUIRE_PRESSES();
   ASSERT_EQ(open_copy("game.nes"), D_CLOSE);
   record(2);
   ASSERT_EQ(gui_replay_play_start(), D_CLOSE);
   gui_active = 1;
   EXPECT_EQ(gui_replay_play_stop(), D_O_K);
   gui_active = 0;
   // With the menu interface active the text is expected in gui_message_text, not in the on-screen
   // history the other tests read.
   EXPECT_STREQ(gui_message_text, "Replay playback stopped.");
}

TEST_F(GuiReplay, AMissingReplayChangesNothing)
{
   REQUIRE_PRESSES();
   ASSERT_EQ(open_copy("game.nes"), D_CLOSE);
   const std::map<MENU *, bool> before = disabled_items();
   EXPECT_EQ(gui_replay_play_start(), D_O_K);
   EXPECT_EQ(messages(), (std::vector<std::string>{"Failed to open machine state file."}));
   EXPECT_EQ(input_mode, LIVE);
   EXPECT_EQ(disabled_items(), before);
}

TEST_F(GuiReplay, CloseDuringRecordingKeepsTheRecording)
{
   REQUIRE_PRESSES();
   ASSERT_EQ(open_copy("game.nes"), D_CLOSE);
   ASSERT_EQ(gui_replay_record_start(), D_CLOSE);
   // Only the poll runs, not the machine: one input_process call records one frame, so the file
   // should hold five.
   for (int frame = 0; frame < 5; frame++)
      ASSERT_EQ(input_process(), 0);
   EXPECT_EQ(gui_close_rom(), D_REDRAW);
   EXPECT_EQ(input_mode, LIVE);
   EXPECT_FALSE(gui_test_disabled(gui_open_file));
   for (const auto &entry : fs::directory_iterator("."))
      EXPECT_NE(entry.path().extension(), ".tmp") << "temporary file left behind: " << entry.path();

   // Opened by name and not through open_copy, as the image is still in the folder. The slot title
   // must now come from the file that the close finished.
   ASSERT_EQ(gui_open_rom("game.nes"), D_CLOSE);
   EXPECT_STREQ(gui_replay_titles[0], "Untitled");
   ASSERT_EQ(gui_replay_play_start(), D_CLOSE);
   int frames = 0;
   // Counts the polls until playback ends by itself, with the same kind of limit against an
   // endless loop.
   while ((input_mode & INPUT_MODE_PLAYBACK) && frames < 100) {
      input_process();
      frames++;
   }
   EXPECT_EQ(frames, 5) << "the recording was kept whole";
}

TEST_F(GuiReplay, CloseDuringPlaybackLeavesOpenEnabled)
{
   REQUIRE_PRESSES();
   ASSERT_EQ(open_copy("game.nes"), D_CLOSE);
   record(3);
   ASSERT_EQ(gui_replay_play_start(), D_CLOSE);
   // Checked first, so that finding Open enabled after the close means a lock was released and not
   // that there was none.
   ASSERT_TRUE(gui_test_disabled(gui_open_file));
   EXPECT_EQ(gui_close_rom(), D_REDRAW);
   EXPECT_EQ(input_mode, LIVE);
   EXPECT_FALSE(gui_test_disabled(gui_open_file));
   EXPECT_FALSE(submenu_item(gui_open_recent_menu)->flags & D_DISABLED);
   // Two reasons for disabling meet here: the playback's lock is gone, but without a cartridge the
   // reset items have to stay disabled.
   EXPECT_TRUE(gui_test_disabled(gui_soft_reset)) << "no cartridge, no reset";
}

// ---------------------------------------------------------------- snapshots

TEST_F(GuiCommands, SnapshotTakesTheNextFreeNameAndHoldsTheFrame)
{
   // The names 0000 to 0004 are taken, so the snapshot must pass over them and use 0005.
   for (int n = 0; n < 5; n++) {
      char name[32];
      std::snprintf(name, sizeof name, "snap%04d.pcx", n);
      std::ofstream(name) << "taken";
   }
   // Colours run from 1 to 64, and each row is shifted by three from the one above: (0,0) is 1,
   // (63,0) is 64 and (0,1) is 4. Swapped or displaced rows therefore show up as differences.
   for (int y = 0; y < 240; y++)
      for (int x = 0; x < 256; x++)
         putpixel(video_buffer, x, y, 1 + (x + 3 * y) % 64);
   EXPECT_EQ(gui_save_snapshot(), D_O_K);
   EXPECT_EQ(messages(), (std::vector<std::string>{"Snapshot saved to snap0005.pcx."}));

   PALETTE palette;
   // Without this Allegro could convert the picture to the current colour depth while loading, and
   // the palette indices to compare would be lost. The setting is put back before the first
   // assertion, so a failed load cannot leave it changed.
   set_color_conversion(COLORCONV_NONE);
   BITMAP *picture = load_pcx("snap0005.pcx", palette);
   set_color_conversion(COLORCONV_TOTAL);
   ASSERT_NE(picture, nullptr);
   EXPECT_EQ(picture->w, 256);
   EXPECT_EQ(picture->h, 240);
   EXPECT_EQ(bitmap_color_depth(picture), 8);
   // Mismatches are counted and checked once, so a bad picture gives one failure and not up to
   // 61440.
   int differing = 0;
   for (int y = 0; y < 240; y++)
      for (int x = 0; x < 256; x++)
         differing += getpixel(picture, x, y) != getpixel(video_buffer, x, y);
   destroy_bitmap(picture);
   EXPECT_EQ(differing, 0);
   // Only the entries the pattern uses are compared; equal indices alone would not show that the
   // picture has the right colours.
   for (int i = 1; i <= 64; i++)
      EXPECT_TRUE(palette[i].r == last_palette[i].r && palette[i].g == last_palette[i].g &&
                  palette[i].b == last_palette[i].b)
         << "palette entry " << i;
   for (const auto &entry : fs::directory_iterator("."))
      EXPECT_NE(entry.path().extension(), ".tmp") << "temporary file left behind: " << entry.path();
}

// Snapshots go to the current folder; one that has gone takes none.
TEST_F(GuiCommands, ASnapshotThatCannotBeWrittenIsAnError)
{
   // Static because the hook is a plain function pointer: a lambda passed as one cannot capture,
   // but it can use a static variable. It is cleared first since it would keep its reports if the
   // test were run again.
   static std::vector<std::string> reports;
   reports.clear();
   save_set_report_hook([](const char *text) { reports.push_back(text); });
   const int failures = save_failure_count();
   const fs::path home = fs::current_path();
   fs::create_directory("gone");
   ASSERT_EQ(chdir("gone"), 0);
   // The process now stands in a folder that has been removed, where no file can be created. The
   // path home was taken as an absolute one beforehand, so the way back still works.
   fs::remove(home / "gone");
   EXPECT_EQ(gui_save_snapshot(), D_O_K);
   // Goes back before any check that could end the test, because the current folder belongs to the
   // whole process.
   ASSERT_EQ(chdir(home.c_str()), 0);
   save_set_report_hook(nullptr);
   EXPECT_EQ(messages(), (std::vector<std::string>{"Failed to save snapshot to snap0000.pcx."}));
   // The failure shows in three places, each checked: the message on the screen, one report with
   // its own wording, and the failure count.
   ASSERT_EQ(reports.size(), 1u);
   EXPECT_NE(reports[0].find("Could not save the snapshot to snap0000.pcx: "), std::string::npos) << reports[0];
   EXPECT_EQ(save_failure_count(), failures + 1);
}
