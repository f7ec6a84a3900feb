// Requests to end the program from outside the frame loop (the close button,
// SIGINT, SIGTERM, SIGHUP) and the exit codes they lead to. Each case runs in
// a child process of its own: the request, once made, stays for the rest of
// the process.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "core/machine.h"
#include "core/save.h"

namespace {

// In the child: the program's handlers, then `raise` of each signal given.
[[noreturn]] void end_after_signals(std::initializer_list<int> signals)
{
   machine_catch_quit_requests();
   for (int number : signals)
      std::raise(number);
   std::exit(machine_exit_code());
}

TEST(QuitRequestDeathTest, EachSignalAsksForTheShutDownAndSetsTheExitCode)
{
   EXPECT_EXIT(end_after_signals({SIGINT}), testing::ExitedWithCode(128 + SIGINT), "");
   EXPECT_EXIT(end_after_signals({SIGTERM}), testing::ExitedWithCode(128 + SIGTERM), "");
   EXPECT_EXIT(end_after_signals({SIGHUP}), testing::ExitedWithCode(128 + SIGHUP), "");
}

TEST(QuitRequestDeathTest, ASecondSignalEndsAtOnce)
{
   EXPECT_EXIT(end_after_signals({SIGTERM, SIGINT}), testing::KilledBySignal(SIGINT), "");
}

TEST(QuitRequestDeathTest, TheFrameLoopStopsBeforeThePoll)
{
   // A request ends the loop before the input poll and the frame.
   EXPECT_EXIT(
      {
         machine_request_quit(MACHINE_QUIT_WINDOW);
         std::exit(machine_run_frame() == 1 ? machine_exit_code() : 99);
      },
      testing::ExitedWithCode(0), "");
}

TEST(QuitRequestDeathTest, FirstRequestIsKept)
{
   EXPECT_EXIT(
      {
         machine_request_quit(MACHINE_QUIT_WINDOW);
         machine_request_quit(SIGTERM);
         std::exit(machine_quit_requested() == MACHINE_QUIT_WINDOW ? machine_exit_code() : 99);
      },
      testing::ExitedWithCode(0), "");
}

TEST(QuitRequestDeathTest, TheEndOfTheDisplayGivesWayToASignalInEitherOrder)
{
   // Alone it ends with 1; with SIGTERM, before or after it, with 143, and
   // the signal does not end the program at once (it is keeping its files).
   EXPECT_EXIT(
      {
         machine_request_quit(MACHINE_QUIT_DISPLAY_LOST);
         std::exit(machine_exit_code());
      },
      testing::ExitedWithCode(1), "");
   EXPECT_EXIT(
      {
         machine_catch_quit_requests();
         machine_request_quit(MACHINE_QUIT_DISPLAY_LOST);
         end_after_signals({SIGTERM});
      },
      testing::ExitedWithCode(128 + SIGTERM), "");
   EXPECT_EXIT(
      {
         machine_catch_quit_requests();
         std::raise(SIGTERM);
         machine_request_quit(MACHINE_QUIT_DISPLAY_LOST);
         std::exit(machine_exit_code());
      },
      testing::ExitedWithCode(128 + SIGTERM), "");
}

TEST(QuitRequestDeathTest, AFileNotSavedOutweighsTheSignal)
{
   EXPECT_EXIT(
      {
         save_set_report_hook([](const char *) {});
         save_report_failure("battery RAM", "game.sav", 13);
         end_after_signals({SIGTERM});
      },
      testing::ExitedWithCode(MACHINE_EXIT_SAVE_FAILED), "");
}

} // namespace
