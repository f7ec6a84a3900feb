// Ending the program: the requests (the close button, SIGINT, SIGTERM,
// SIGHUP, the end of the X server) and the exit codes they lead to, the
// watchdog that takes over from a main thread that is held up, and the
// writes at the end. A request, once made, stays for the rest of the
// process, so each case runs in a child process of its own.
#include <gtest/gtest.h>

#include <allegro.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/config.h"
#include "core/cpu.h"
#include "core/machine.h"
#include "core/quit.h"
#include "core/rom.h"
#include "core/save.h"
#include "test_support.h"

namespace {

std::string read_text(const std::string &path)
{
   std::ifstream in(path, std::ios::binary);
   std::stringstream text;
   text << in.rdbuf();
   return text.str();
}

// ---------------------------------------------------------------- requests

// A request as a case makes it: a signal's number is sent to the process,
// the close button and the end of the X server are asked for. Signals sent
// `together` are all waiting before the program takes the first; otherwise
// each is taken before the next is sent.
struct request_case {
   const char *name;
   std::vector<int> requests;
   int code;
   bool together = false;
};

// Waits until the watchdog has taken the signals sent so far.
void wait_for_signals(int signals)
{
   for (int waited = 0; quit_signals_received() < signals && waited < 2000; waited++)
      usleep(1000);
}

// In the child: the program's handlers and a run under way, then the
// requests; the process must still be there after them all, having counted
// each signal.
[[noreturn]] void make_requests(const std::vector<int> &requests, bool together = false)
{
   quit_hold_signals();
   if (!together) {
      quit_catch_requests();
      quit_run_started(false);
   }
   int signals = 0;
   for (int request : requests) {
      if (request > 0) {
         kill(getpid(), request);
         signals++;
         if (!together)
            wait_for_signals(signals);
      } else {
         quit_request(request);
      }
   }
   if (together) {
      quit_catch_requests();
      quit_run_started(false);
      wait_for_signals(signals);
   }
   std::exit(quit_signals_received() == signals ? quit_exit_code() : 99);
}

class QuitRequestDeathTest : public testing::TestWithParam<request_case> {};

TEST_P(QuitRequestDeathTest, NoSignalEndsTheProgramAndTheFirstRequestGivesTheExitCode)
{
   EXPECT_EXIT(make_requests(GetParam().requests, GetParam().together), testing::ExitedWithCode(GetParam().code),
               "");
}

INSTANTIATE_TEST_SUITE_P(
   Requests, QuitRequestDeathTest,
   testing::Values(request_case{"sigint", {SIGINT}, 128 + SIGINT}, request_case{"sigterm", {SIGTERM}, 128 + SIGTERM},
                   request_case{"sighup", {SIGHUP}, 128 + SIGHUP},
                   // timeout's two, systemd's two at a logout, Ctrl+C twice.
                   request_case{"sigterm_twice", {SIGTERM, SIGTERM}, 128 + SIGTERM},
                   request_case{"sigterm_then_sighup", {SIGTERM, SIGHUP}, 128 + SIGTERM},
                   request_case{"sigint_twice", {SIGINT, SIGINT}, 128 + SIGINT},
                   request_case{"sighup_then_sigterm", {SIGHUP, SIGTERM}, 128 + SIGHUP},
                   // Handed over lowest number first, whatever the order sent.
                   request_case{"sigterm_and_sighup_together", {SIGTERM, SIGHUP}, 128 + SIGTERM, true},
                   request_case{"sighup_and_sigterm_together", {SIGHUP, SIGTERM}, 128 + SIGTERM, true},
                   request_case{"sigterm_and_sigint_together", {SIGTERM, SIGINT}, 128 + SIGTERM, true},
                   request_case{"sigint_and_sighup_together", {SIGINT, SIGHUP}, 128 + SIGINT, true},
                   request_case{"close_button", {QUIT_WINDOW}, QUIT_EXIT_OK},
                   request_case{"close_button_then_signal", {QUIT_WINDOW, SIGTERM}, QUIT_EXIT_OK},
                   // At a logout the two come in either order.
                   request_case{"display_lost", {QUIT_DISPLAY_LOST}, QUIT_EXIT_START_FAILED},
                   request_case{"display_lost_then_signal", {QUIT_DISPLAY_LOST, SIGTERM}, 128 + SIGTERM},
                   request_case{"signal_then_display_lost", {SIGTERM, QUIT_DISPLAY_LOST}, 128 + SIGTERM}),
   [](const testing::TestParamInfo<request_case> &info) { return std::string(info.param.name); });

TEST(QuitRequestDeathTest, TheFrameLoopStopsBeforeThePoll)
{
   // A request ends the loop before the input poll and the frame.
   EXPECT_EXIT(
      {
         quit_request(QUIT_WINDOW);
         std::exit(machine_run_frame() == 1 ? quit_exit_code() : 99);
      },
      testing::ExitedWithCode(0), "");
}

TEST(QuitRequestDeathTest, AFileNotSavedOutweighsTheSignal)
{
   EXPECT_EXIT(
      {
         save_set_report_hook([](const char *) {});
         save_report_failure("battery RAM", "game.sav", 13);
         make_requests({SIGTERM});
      },
      testing::ExitedWithCode(QUIT_EXIT_SAVE_FAILED), "");
}

// ---------------------------------------------------------------- the watchdog

// What the main thread does after the request. Held up for good (it never
// goes on) inside a sound call, holding the machine or resting; slow (it
// goes on and writes the files itself after SLOW_MS), asleep in a call that
// is not a sound call or resting; after the end of the X server, resting,
// asleep holding the machine (a call that draws waits for good), busy
// holding it for SLOW_MS before it rests, or asleep in a command that a
// resting loop runs (a menu item), which the end of the X server meets.
enum main_thread {
   HELD_UP_IN_SOUND_HOLDING,
   HELD_UP_IN_SOUND_RESTING,
   SLOW_HOLDING,
   SLOW_RESTING,
   RESTING,
   ASLEEP_HOLDING,
   BUSY_HOLDING,
   ASLEEP_IN_A_COMMAND_OF_A_REST
};
enum { SLOW_MS = 2500 };

struct watchdog_case {
   const char *name;
   int request;
   main_thread main;
   int code;
   const char *says;
   bool written;
   int earliest_ms; // the main thread's own chance to end the run
};

class QuitWatchdogDeathTest : public testing::TestWithParam<watchdog_case> {};

[[noreturn]] void wait_for_good(void)
{
   for (;;)
      pause();
}

// The main thread ends the run itself, once it gets there.
[[noreturn]] void write_and_end(void)
{
   quit_write_files();
   std::exit(quit_exit_code());
}

[[noreturn]] void act(main_thread main)
{
   switch (main) {
   case HELD_UP_IN_SOUND_HOLDING:
      quit_enter_sound_call();
      wait_for_good();
   case HELD_UP_IN_SOUND_RESTING:
      quit_enter_sound_call();
      quit_let_go();
      wait_for_good();
   case SLOW_HOLDING:
      usleep(SLOW_MS * 1000);
      write_and_end();
   case SLOW_RESTING:
      quit_let_go();
      usleep(SLOW_MS * 1000);
      quit_take_back();
      write_and_end();
   case RESTING:
      quit_let_go();
      wait_for_good();
   case ASLEEP_HOLDING:
      wait_for_good();
   case BUSY_HOLDING: {
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(SLOW_MS);
      while (std::chrono::steady_clock::now() < until) {
      }
      quit_let_go();
      wait_for_good();
   }
   case ASLEEP_IN_A_COMMAND_OF_A_REST: {
      quit_let_go();
      const quit_working command;
      quit_request(QUIT_DISPLAY_LOST);
      wait_for_good();
   }
   }
   wait_for_good();
}

// The settings stand for the files: the watchdog writes them in the main
// thread's place only where it rests, and ends the program either way.
TEST_P(QuitWatchdogDeathTest, TakesOverOnlyFromAMainThreadThatIsHeldUpForGood)
{
   const watchdog_case &c = GetParam();
   test_config_folder folder("[gui]\ntheme = 3\n");
   ASSERT_TRUE(folder.ok);
   const auto start = std::chrono::steady_clock::now();
   EXPECT_EXIT(
      {
         config_open_file(folder.config.c_str());
         quit_catch_requests();
         quit_run_started(false);
         set_config_int("gui", "theme", 5);
         if (c.request > 0)
            kill(getpid(), c.request);
         else
            quit_request(c.request);
         act(c.main);
      },
      testing::ExitedWithCode(c.code), c.says);
   const auto took =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
   EXPECT_GE(took, c.earliest_ms) << "the main thread was not given its time";
   EXPECT_LT(took, 5000);
   EXPECT_EQ(read_text(folder.config).find("theme = 5") != std::string::npos, c.written) << read_text(folder.config);
}

INSTANTIATE_TEST_SUITE_P(
   Cases, QuitWatchdogDeathTest,
   testing::Values(watchdog_case{"held_up_in_a_sound_call_holding_the_machine", SIGTERM, HELD_UP_IN_SOUND_HOLDING,
                                 QUIT_EXIT_SAVE_FAILED, "files of this run were not written", false,
                                 QUIT_REACH_LIMIT_MS},
                   watchdog_case{"held_up_in_a_sound_call_resting", SIGTERM, HELD_UP_IN_SOUND_RESTING, 128 + SIGTERM,
                                 "files were written while the program was held up", true, QUIT_REACH_LIMIT_MS},
                   // Slow is not stuck: no deadline but a sound call's.
                   watchdog_case{"slow_holding_the_machine", SIGTERM, SLOW_HOLDING, 128 + SIGTERM, "", true, SLOW_MS},
                   watchdog_case{"slow_resting", SIGTERM, SLOW_RESTING, 128 + SIGTERM, "", true, SLOW_MS},
                   // Every call that draws hangs after it: no time to give
                   // one that rests or sleeps, all the time one that works.
                   watchdog_case{"display_lost_while_resting", QUIT_DISPLAY_LOST, RESTING, QUIT_EXIT_START_FAILED,
                                 "connection to the X server was lost", true, 0},
                   watchdog_case{"display_lost_asleep_holding_the_machine", QUIT_DISPLAY_LOST, ASLEEP_HOLDING,
                                 QUIT_EXIT_SAVE_FAILED, "files of this run were not written", false, QUIT_REST_WAIT_MS},
                   watchdog_case{"display_lost_busy_holding_the_machine", QUIT_DISPLAY_LOST, BUSY_HOLDING,
                                 QUIT_EXIT_START_FAILED, "connection to the X server was lost", true, SLOW_MS},
                   // A command holds the machine though its loop rests.
                   watchdog_case{"display_lost_in_a_command_of_a_resting_loop", QUIT_NONE,
                                 ASLEEP_IN_A_COMMAND_OF_A_REST, QUIT_EXIT_SAVE_FAILED,
                                 "files of this run were not written", false, QUIT_REST_WAIT_MS}),
   [](const testing::TestParamInfo<watchdog_case> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the writes

// The writes at the end keep the replay being recorded, every module's
// settings (a new file holds [audio] before [papu]) and the battery RAM.
TEST(QuitWritesDeathTest, KeepEveryFile)
{
   test_config_folder folder;
   ASSERT_TRUE(folder.ok);
   EXPECT_EXIT(
      {
         config_open_file(folder.config.c_str());
         set_config_string("gui", "save_path", "./");
         std::memset(&global_rom, 0, sizeof global_rom);
         std::snprintf(global_rom.file_name, sizeof global_rom.file_name, "quit.nes");
         global_rom.has_battery = 1;
         rom_is_loaded = 1;
         cpu_patch_count = 0;
         save_read_sram();
         std::memcpy(cpu_work_ram, "KEPT", 4);
         if (!save_open_replay(0, "w", "run"))
            std::exit(90);
         machine_frame_skip_max = 7;
         quit_run_started(false);
         quit_write_files();
         std::exit(save_failure_count());
      },
      testing::ExitedWithCode(0), "");
   const std::string battery = read_text("quit.sav");
   EXPECT_EQ(battery.size(), (size_t)SAVE_SRAM_SIZE);
   EXPECT_EQ(battery.substr(0, 4), "KEPT");
   EXPECT_FALSE(read_text("quit.qr0").empty()) << "the replay was not finished";
   const std::string settings = read_text(folder.config);
   EXPECT_NE(settings.find("[timing]\nframe_skip_min = 0\nframe_skip_max = 7\n"), std::string::npos) << settings;
   const size_t audio = settings.find("[audio]"), papu = settings.find("[papu]");
   ASSERT_NE(audio, std::string::npos) << settings;
   ASSERT_NE(papu, std::string::npos) << settings;
   EXPECT_LT(audio, papu) << settings;
   for (const char *section : {"[gui]", "[video]", "[input]"})
      EXPECT_NE(settings.find(section), std::string::npos) << section << " in\n" << settings;
   std::remove("quit.sav");
   std::remove("quit.qr0");
}

// A run without the menu interface ([gui] disable_gui = 1) writes the menu's
// keys all the same: as the file holds them, checked as the menu's start
// would take them, with the recent entries left as they are.
TEST(QuitWritesDeathTest, TheMenusKeysWithoutTheMenu)
{
   test_config_folder folder("[gui]\ndisable_gui = 1\ntheme = 3\nlock_recent = 7\nrecent0 = /roms/a.nes\n");
   ASSERT_TRUE(folder.ok);
   EXPECT_EXIT(
      {
         config_open_file(folder.config.c_str());
         rom_is_loaded = 0;
         machine_load_settings();
         quit_run_started(false);
         quit_write_files();
         std::exit(save_failure_count());
      },
      testing::ExitedWithCode(0), "");
   const std::string settings = read_text(folder.config);
   for (const char *line : {"\ndisable_gui = 1\n", "\ntheme = 3\n", "\nlock_recent = 0\n", "\nsave_path = ./\n",
                            "\nrecent0 = /roms/a.nes\n"})
      EXPECT_NE(settings.find(line), std::string::npos) << line << " in\n" << settings;
}

} // namespace
