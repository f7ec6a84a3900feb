// Network play: the session layer over a counting transport, the fixed
// answers of the program's own transport, chat lines, and the NetPlay and
// Lobby dialog copies.
#include <cstring>
#include <string>
#include <vector>

#include "gui/net.h"
#include "gui/objects.h"
#include "gui_support.h"

namespace {

// A transport that counts every call and answers as told.
struct Counts {
   // The default initializers double as the reset state: assigning Counts() clears the counters
   // and makes both open and connect succeed.
   int open = 0, close = 0, poll_server = 0, connect = 0, poll_client = 0;
   int open_result = 0;    // above 0: the open fails
   int connect_result = 1; // 0: no connection
   // -1 means that no port has reached the transport yet.
   int last_port = -1;
   std::string last_host;
   std::vector<std::string> sent;
};

// The transport's lambdas capture nothing, so they share their state with the tests through this
// global.
Counts counts;

// The entries are matched by position: open, close, server poll, connect, client poll, send. Open
// reports success as 0, while connect reports it as nonzero.
const net_transport counting_transport = {
   [](int port) {
      counts.open++;
      counts.last_port = port;
      return counts.open_result;
   },
   [] { counts.close++; },
   [] { return ++counts.poll_server; },
   [](const char *host, int port) {
      counts.connect++;
      // The host is copied into a string, so a test can compare it after the call without relying
      // on the caller's buffer.
      counts.last_host = host;
      counts.last_port = port;
      return counts.connect_result;
   },
   [] { counts.poll_client++; },
   [](const char *line) { counts.sent.emplace_back(line); },
};

// The session layer over the counting transport, with no session open and
// no nick; the fixed transport and a closed session come back afterwards.
class NetSession : public testing::Test {
 protected:
   void SetUp() override
   {
      counts = Counts();
      // The mode is set directly rather than through net_close, so preparing a test never adds to
      // the close counter.
      net_mode = NET_MODE_NONE;
      net_set_nick("");
      net_set_transport(&counting_transport);
   }
   void TearDown() override
   {
      // Some tests end with a session still open; forcing the mode back keeps it from making the
      // next test's open fail.
      net_mode = NET_MODE_NONE;
      net_set_nick("");
      net_set_transport(nullptr);
   }
};

// `count` copies of character `c`.
std::string repeated(int c, int count)
{
   char one[8];
   // usetc writes the character in its encoded form and returns the number of bytes, which is just
   // where the terminator belongs. In UTF-8, 0x1F600 takes four bytes, so the zero goes to one[4].
   one[usetc(one, c)] = 0;
   std::string text;
   for (int i = 0; i < count; i++)
      text += one;
   return text;
}

} // namespace

// ---------------------------------------------------------------- the program's transport

TEST(NetFixedTransport, EveryOpenFailsAndNothingIsConnected)
{
   EXPECT_EQ(net_transport_init(), 1);
   EXPECT_EQ(net_transport_open(2000), 1) << "1 means failure";
   EXPECT_EQ(net_transport_poll_server(), 1);
   EXPECT_EQ(net_transport_connect("example.org", 2000), 0);

   // This test doesn't use the NetSession class, so it selects the program's own transport itself.
   net_set_transport(nullptr);
   net_mode = NET_MODE_NONE;
   // The session layer's result has the opposite sense to the transport's open: here false is the
   // failure, there it is 1.
   EXPECT_FALSE(net_open_server(2000));
   EXPECT_FALSE(net_open_client("example.org", 2000));
   EXPECT_EQ(net_mode, NET_MODE_NONE) << "no session ever opens";
   net_exit();
   EXPECT_EQ(net_mode, NET_MODE_NONE);
   EXPECT_EQ(net_init(), 0);
}

TEST(NetFixedTransport, NullHostIsAnAssertion)
{
   EXPECT_EXIT(net_transport_connect(nullptr, 2000), testing::ExitedWithCode(255), "");
}

// ---------------------------------------------------------------- sessions

TEST_F(NetSession, FailedOpensLeaveNoSession)
{
   counts.open_result = 1;
   EXPECT_FALSE(net_open_server(2000));
   EXPECT_FALSE(net_open_client("example.org", 3000));
   // Both attempts reach the transport's open, but the client stops there and never tries to
   // connect. Nothing was opened, so nothing is closed either.
   EXPECT_EQ(counts.open, 2);
   EXPECT_EQ(counts.connect, 0) << "no connection without an open transport";
   EXPECT_EQ(counts.close, 0);

   // Opened but not connected: the transport is closed again.
   counts.open_result = 0;
   counts.connect_result = 0;
   EXPECT_FALSE(net_open_client("example.org", 3000));
   EXPECT_EQ(counts.connect, 1);
   EXPECT_EQ(counts.last_host, "example.org");
   EXPECT_EQ(counts.last_port, 3000);
   EXPECT_EQ(counts.close, 1);
   EXPECT_EQ(net_mode, NET_MODE_NONE);

   net_exit();
   net_poll();
   EXPECT_EQ(counts.close, 1) << "shut-down closes nothing when no session is open";
   EXPECT_EQ(counts.poll_server + counts.poll_client, 0) << "no session, no polls";
}

TEST_F(NetSession, ServerSessionPollsAsServerUntilClosed)
{
   ASSERT_TRUE(net_open_server(2000));
   EXPECT_EQ(net_mode, NET_MODE_SERVER);
   EXPECT_EQ(counts.last_port, 2000);

   // An open session makes both kinds of open fail early. The open counter staying at 1 shows that
   // the mode is checked before the transport is called.
   EXPECT_FALSE(net_open_server(2001)) << "a second open fails";
   EXPECT_FALSE(net_open_client("example.org", 2001));
   EXPECT_EQ(counts.open, 1) << "without reaching the transport";
   EXPECT_EQ(net_mode, NET_MODE_SERVER);

   net_poll();
   net_poll();
   EXPECT_EQ(counts.poll_server, 2);
   EXPECT_EQ(counts.poll_client, 0);

   net_close();
   EXPECT_EQ(net_mode, NET_MODE_NONE);
   EXPECT_EQ(counts.close, 1);
   // Closing twice and then shutting down must not reach the transport again, since the first
   // close already reset the mode.
   net_close();
   net_exit();
   EXPECT_EQ(counts.close, 1) << "only an open session is closed";
   EXPECT_TRUE(net_open_server(2000)) << "a closed session can be opened again";
}

TEST_F(NetSession, ClientSessionPollsAsClientAndShutDownClosesIt)
{
   ASSERT_TRUE(net_open_client("example.org", 3000));
   EXPECT_EQ(net_mode, NET_MODE_CLIENT);
   EXPECT_EQ(counts.open, 1);
   // A client session takes two transport calls, open and then connect, where a server needs only
   // the first.
   EXPECT_EQ(counts.connect, 1);
   EXPECT_FALSE(net_open_server(2000));

   net_poll();
   EXPECT_EQ(counts.poll_client, 1);
   EXPECT_EQ(counts.poll_server, 0);

   // Shutting down closes an open session through the transport and resets the mode, so the second
   // net_exit below finds nothing to close.
   net_exit();
   EXPECT_EQ(net_mode, NET_MODE_NONE);
   EXPECT_EQ(counts.close, 1);
   net_exit();
   EXPECT_EQ(counts.close, 1);
}

// ---------------------------------------------------------------- nick and chat

TEST_F(NetSession, ChatTextIsSentAsTyped)
{
   net_set_nick("bob");
   // The typed text must be handled as data, never as a format string: read as a format, "%s" or
   // "%n" would use arguments that were not passed. No session is open here, and the lines still
   // reach the transport.
   for (const char *typed : {"50% %s", "%n%n%n%n", "%s%s%s%s%s %d %x %p", "", "<tag> & 100%"}) {
      net_send_chat(typed);
      EXPECT_EQ(counts.sent.back(), std::string("<bob> ") + typed);
   }
   // Five texts gave five lines, so each call sent exactly one.
   EXPECT_EQ(counts.sent.size(), 5u);

   net_set_nick("%s%n");
   net_send_chat("%n");
   EXPECT_EQ(counts.sent.back(), "<%s%n> %n") << "the nick is data too";
}

TEST_F(NetSession, NickAndChatLinesStopAt1023Characters)
{
   // The four characters take one, two, three and four bytes in UTF-8, which shows that the limit
   // counts characters and not bytes. The cast gives the list a single element type.
   for (int c : {(int)'n', 0xE9, 0x20AC, 0x1F600}) {
      SCOPED_TRACE(c);
      const std::string nick = repeated(c, 2000);
      net_set_nick(nick.c_str());
      EXPECT_EQ(ustrlen(net_nick), NET_TEXT_LIMIT);
      EXPECT_EQ(std::string(net_nick), repeated(c, NET_TEXT_LIMIT));

      // "<" and 1,022 characters of the nick; the text is cut off.
      net_send_chat(repeated(c, 50).c_str());
      const std::string &line = counts.sent.back();
      EXPECT_EQ(ustrlen(line.c_str()), NET_TEXT_LIMIT);
      EXPECT_EQ(line, "<" + repeated(c, NET_TEXT_LIMIT - 1));
      // With four-byte characters the line is 1 + 1,022 * 4 = 4,089 bytes long. The size must stay
      // below the buffer's, because the terminator needs room too.
      EXPECT_LT(line.size(), (size_t)NET_TEXT_BUFFER_SIZE);
   }

   // A short nick: the text is cut at the limit, whole characters only.
   net_set_nick("bob");
   net_send_chat(repeated(0x1F600, 1500).c_str());
   // "<bob> " takes 6 of the 1,023 characters, so 1,017 of the 1,500 typed ones remain.
   EXPECT_EQ(counts.sent.back(), "<bob> " + repeated(0x1F600, NET_TEXT_LIMIT - 6));
}

TEST_F(NetSession, EnterInTheChatLineSendsItThroughTheSessionLayer)
{
   GuiScreen screen;
   BITMAP *canvas = create_bitmap_ex(32, 320, 40);
   gui_set_screen(canvas);
   net_set_nick("bob");

   DIALOG d;
   // Zeroing the whole object gives the fields not set below, such as flags and the cursor
   // position in d2, a defined value.
   std::memset(&d, 0, sizeof d);
   d.proc = gui_chat_edit_proc;
   d.x = 2, d.y = 2, d.w = 300, d.h = 12;
   d.dp = gui_lobby_chat_text;
   d.d1 = NET_TEXT_LIMIT;
   std::strcpy(gui_lobby_chat_text, "50% %s");
   // Allegro passes a key as the scan code in the high byte and the character in the low byte.
   // Enter sends the buffer behind dp as one chat line, empties it and asks for a redraw.
   EXPECT_EQ(gui_chat_edit_proc(MSG_CHAR, &d, KEY_ENTER << 8 | '\r'), D_REDRAW);
   ASSERT_EQ(counts.sent.size(), 1u);
   EXPECT_EQ(counts.sent[0], "<bob> 50% %s");
   EXPECT_STREQ(gui_lobby_chat_text, "");

   // The screen is detached before the bitmap is destroyed, so the GUI isn't left pointing at
   // freed memory.
   gui_set_screen(nullptr);
   destroy_bitmap(canvas);
}

// ---------------------------------------------------------------- dialog copies

TEST(NetDialogs, EditsTakeTheirLimitInWidestCharacters)
{
   GuiScreen screen;
   BITMAP *canvas = create_bitmap_ex(32, 320, 40);
   gui_set_screen(canvas);
   for (char *buffer :
        {gui_netplay_host_text, gui_netplay_port_text, gui_netplay_nick_text, gui_lobby_chat_text}) {
      DIALOG d;
      std::memset(&d, 0, sizeof d);
      d.proc = d_edit_proc;
      d.w = 300, d.h = 12;
      d.dp = buffer;
      d.d1 = NET_TEXT_LIMIT;
      // The buffers are shared globals, so each is emptied first; leftover text would use up part
      // of the limit.
      usetc(buffer, 0);
      // Typed as Allegro's edit takes them, past the limit.
      for (int i = 0; i < NET_TEXT_LIMIT + 10; i++)
         d_edit_proc(MSG_UCHAR, &d, 0x1F600);
      // 1,033 characters were typed and the last 10 refused. At four bytes each, 1,023 characters
      // fill 4,092 bytes, so each buffer needs at least 4,093 with its terminator.
      EXPECT_EQ(ustrlen(buffer), NET_TEXT_LIMIT);
      EXPECT_EQ(std::string(buffer), repeated(0x1F600, NET_TEXT_LIMIT));
   }
   gui_set_screen(nullptr);
   destroy_bitmap(canvas);
}

TEST(NetDialogs, NetPlayAndLobbyCopies)
{
   GuiScreen screen;
   FONT *saved = font;
   font = video_small_font; // template units unscaled
   {
      // The font is set before the session builds its dialogs, since their sizes depend on it. The
      // inner block ends the session before the old font comes back.
      GuiSession session;
      const DIALOG *n = gui_netplay_dialog;
      ASSERT_NE(n, nullptr);
      EXPECT_STREQ((const char *)n[0].dp2, "NetPlay");
      EXPECT_EQ(n[0].w, 153);
      EXPECT_EQ(n[0].h, 108);
      EXPECT_EQ(n[1].proc, gui_close_proc);
      EXPECT_EQ(n[1].x, 133);
      // The key is the lower-case letter after the &, such as 'h' for "&Host:". "TCP" has no & and
      // therefore key 0.
      struct Label {
         int index, x, y, key;
         const char *text;
      };
      for (const Label &l : {Label{2, 9, 31, 'h', "&Host:"}, Label{5, 9, 49, 'p', "&Port:"},
                             Label{8, 84, 49, 0, "TCP"}, Label{9, 9, 69, 'n', "&Nick:"}}) {
         EXPECT_EQ(n[l.index].proc, gui_label_proc) << l.text;
         EXPECT_EQ(n[l.index].x, l.x) << l.text;
         EXPECT_EQ(n[l.index].y, l.y) << l.text;
         EXPECT_EQ(n[l.index].key, l.key) << l.text;
         EXPECT_STREQ((const char *)n[l.index].dp2, l.text);
      }
      EXPECT_EQ(n[GUI_NETPLAY_HOST].proc, d_edit_proc);
      EXPECT_EQ(n[GUI_NETPLAY_HOST].w, 100);
      EXPECT_EQ(n[GUI_NETPLAY_PORT].proc, d_edit_proc);
      EXPECT_EQ(n[GUI_NETPLAY_PORT].w, 36);
      EXPECT_EQ(n[GUI_NETPLAY_NICK].proc, d_edit_proc);
      EXPECT_EQ(n[GUI_NETPLAY_NICK].y, 69);
      EXPECT_STREQ((const char *)n[GUI_NETPLAY_OK].dp, "&OK");
      EXPECT_EQ(n[GUI_NETPLAY_OK].flags, D_EXIT);
      EXPECT_EQ(n[GUI_NETPLAY_OK].key, 'o');
      EXPECT_STREQ((const char *)n[GUI_NETPLAY_CANCEL].dp, "&Cancel");
      EXPECT_EQ(n[GUI_NETPLAY_CANCEL].x, 97);
      EXPECT_EQ(n[14].proc, nullptr);
      // The entry after the last control has a null procedure, which ends the dialog for Allegro,
      // and carries the end mark in d1.
      EXPECT_EQ(n[14].d1, GUI_DIALOG_END_MARK);

      const DIALOG *l = gui_lobby_dialog;
      ASSERT_NE(l, nullptr);
      EXPECT_STREQ((const char *)l[0].dp2, "Lobby");
      EXPECT_TRUE(l[0].flags & D_DISABLED) << "the lobby cannot be dragged";
      EXPECT_EQ(l[0].w, 320);
      EXPECT_EQ(l[GUI_LOBBY_MESSAGES].proc, gui_textbox_proc);
      EXPECT_EQ(l[GUI_LOBBY_PLAYERS].proc, gui_textbox_proc);
      EXPECT_EQ(l[GUI_LOBBY_PLAYERS].x, 223);
      const char *const players[] = {"Player &1 ", "Player &2 ", "Player &3 ", "Player &4 "};
      for (int i = 0; i < 4; i++) {
         // The four player boxes are consecutive entries spaced 9 units apart, giving y values of
         // 133, 142, 151 and 160. Their keys are '1' to '4', matching the digit after the & in
         // each text.
         const DIALOG &p = l[GUI_LOBBY_PLAYER_1 + i];
         EXPECT_EQ(p.proc, gui_check_proc);
         EXPECT_STREQ((const char *)p.dp, players[i]);
         EXPECT_EQ(p.dp2, nullptr) << "no callback";
         EXPECT_EQ(p.key, '1' + i);
         EXPECT_EQ(p.y, 133 + 9 * i);
      }
      EXPECT_EQ(l[GUI_LOBBY_CHAT].proc, gui_chat_edit_proc);
      // The pointer itself is compared, because the edit must work on the shared chat buffer and
      // not on a copy of its text.
      EXPECT_EQ(l[GUI_LOBBY_CHAT].dp, gui_lobby_chat_text);
      EXPECT_EQ(l[GUI_LOBBY_CHAT].d1, NET_TEXT_LIMIT);
      EXPECT_STREQ((const char *)l[GUI_LOBBY_LOAD].dp, "&Load...");
      EXPECT_EQ(l[GUI_LOBBY_LOAD].flags, 0) << "Load does not close the lobby";
      EXPECT_EQ(l[GUI_LOBBY_OK].flags, D_EXIT);
      EXPECT_EQ(l[GUI_LOBBY_CANCEL].flags, D_EXIT);
      EXPECT_EQ(l[14].proc, nullptr);
      EXPECT_EQ(l[14].d1, GUI_DIALOG_END_MARK);
   }
   font = saved;
}

TEST(NetDialogs, TheLobbyIsReachedFromNoMenuAndNetPlayStaysDisabled)
{
   GuiScreen screen;
   GuiSession session;
   for (MENU *m : gui_test_all_items())
      EXPECT_NE(m->proc, gui_netplay_lobby) << (m->text ? m->text : "");
   // Confirms that index 5 really is the NetPlay item before its flags are judged.
   ASSERT_EQ(gui_menu_bar[5].child, gui_netplay_menu);
   EXPECT_TRUE(gui_menu_bar[5].flags & D_DISABLED);
   gui_update_menus();
   EXPECT_TRUE(gui_menu_bar[5].flags & D_DISABLED) << "no menu refresh enables it";
}
