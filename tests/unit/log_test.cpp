// The message log: append or restart by size, the run header, the 1,023-byte cut.
#include <gtest/gtest.h>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "core/log.h"
#include "test_support.h"

namespace {

// Fixture that gives each test its own file path and lets it set the starting size, run the log
// calls and read the bytes back. The tests call contents() only after log_close(), so buffered
// text has reached the file.
class Log : public testing::Test {
protected:
   test_temp_file file;
   // Bound to a member of file, so it has to stay declared after it: members are initialised in
   // declaration order.
   const std::string &path = file.path;

   // Runs even when an ASSERT leaves a test early, so an open log never reaches the next test.
   void TearDown() override { log_close(); }

   void fill(size_t bytes)
   {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << std::string(bytes, 'x');
   }

   std::string contents()
   {
      std::ifstream in(path, std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      return text.str();
   }
};

TEST_F(Log, WritesTheRunHeader)
{
   fill(0);
   log_open(path.c_str());
   log_close();
   std::string text = contents();
   ASSERT_GE(text.size(), 6u);
   EXPECT_EQ(text.substr(0, 5), "\n--- ");
   EXPECT_EQ(text.back(), '\n');
   // asctime: "Www Mmm dd hh:mm:ss yyyy\n"
   EXPECT_EQ(text.size(), 5u + 25u);
}

TEST_F(Log, AppendsUpTo65535BytesAndRestartsAbove)
{
   const struct { size_t size; bool kept; } cases[] = {{65535, true}, {65536, false}, {10, true}};
   for (const auto &c : cases) {
      fill(c.size);
      log_open(path.c_str());
      log_close();
      // The run header is 5 + 25 = 30 bytes: starting at 65535 gives 65565, starting at 65536
      // gives 30.
      size_t expected = (c.kept ? c.size : 0) + 30;
      EXPECT_EQ(contents().size(), expected) << "starting size " << c.size;
   }
}

TEST_F(Log, CreatesAMissingFile)
{
   std::remove(path.c_str());
   log_open(path.c_str());
   log_printf("hello %d\n", 5);
   log_close();
   EXPECT_NE(contents().find("hello 5\n"), std::string::npos);
}

TEST_F(Log, CutsLongMessagesTo1023Bytes)
{
   fill(0);
   log_open(path.c_str());
   log_printf("%s", std::string(2000, 'a').c_str());
   // Must follow the 1,023rd byte directly, which shows that the cut drops the tail of one message
   // only.
   log_printf("|end");
   log_close();
   std::string text = contents();
   std::string body = text.substr(30);
   EXPECT_EQ(body, std::string(1023, 'a') + "|end");
}

// A run that is killed never reaches log_close: the header and every message
// must be in the file as soon as they are logged, a message without its line
// end and one cut to 1,023 bytes alike.
TEST_F(Log, EachMessageIsInTheFileWhileTheLogIsOpen)
{
   fill(0);
   log_open(path.c_str());
   ASSERT_EQ(contents().size(), 30u) << "the run header is not in the file";

   const struct { const char *name; std::string text; std::string written; } cases[] = {
      {"a line", "GUI: Machine state slot set to 3.\n", "GUI: Machine state slot set to 3.\n"},
      {"no line end", "half a line", "half a line"},
      {"cut", std::string(1500, 'c'), std::string(1023, 'c')},
   };
   std::string expected = contents();
   for (const auto &c : cases) {
      log_printf("%s", c.text.c_str());
      expected += c.written;
      EXPECT_EQ(contents(), expected) << c.name;
   }
}

TEST_F(Log, PrintfWithoutALogDoesNothing)
{
   log_close();
   log_printf("nothing %s", "here");
   EXPECT_EQ(log_file, nullptr);
}

} // namespace
