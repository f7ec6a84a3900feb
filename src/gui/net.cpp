// Network play: the session layer over its transport, the NetPlay dialogs
// and the lobby.
#include "gui/net.h"

#include <allegro.h>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "core/config.h"
#include "core/log.h"
#include "core/machine.h"
#include "core/quit.h"
#include "gui/dialogs.h"
#include "video/data.h"

static const char NET_SOURCE[] = "net";

int net_mode = NET_MODE_NONE;
char net_nick[NET_TEXT_BUFFER_SIZE];

char gui_netplay_host_text[NET_TEXT_BUFFER_SIZE];
char gui_netplay_port_text[NET_TEXT_BUFFER_SIZE];
char gui_netplay_nick_text[NET_TEXT_BUFFER_SIZE];
char gui_lobby_messages_text[GUI_TEXT_SIZE];
char gui_lobby_players_text[GUI_TEXT_SIZE];
char gui_lobby_chat_text[NET_TEXT_BUFFER_SIZE];

// At most NET_TEXT_LIMIT characters of `text` (whole characters, however
// many bytes each takes).
static void net_copy_text(char *buffer, const char *text)
{
   ustrzncpy(buffer, NET_TEXT_BUFFER_SIZE, text, NET_TEXT_LIMIT);
}

// ---------------------------------------------------------------- transport

int net_transport_init(void) { return 1; }
void net_transport_exit(void) {}
int net_transport_open(int) { return 1; }
void net_transport_close(void) {}
int net_transport_poll_server(void) { return 1; }

int net_transport_connect(const char *host, int)
{
   if (!host)
      log_assertion_failed(__LINE__, NET_SOURCE);
   return 0;
}

void net_transport_poll_client(void) {}
void net_transport_send_chat(const char *) {}

const net_transport net_fixed_transport = {
   net_transport_open,    net_transport_close,       net_transport_poll_server,
   net_transport_connect, net_transport_poll_client, net_transport_send_chat,
};

static const net_transport *net_current_transport = &net_fixed_transport;

void net_set_transport(const net_transport *transport)
{
   net_current_transport = transport ? transport : &net_fixed_transport;
}

// ---------------------------------------------------------------- session layer

int net_init(void) { return 0; }

void net_close(void)
{
   if (net_mode == NET_MODE_NONE)
      return;
   net_current_transport->close();
   net_mode = NET_MODE_NONE;
}

void net_exit(void) { net_close(); }

bool net_open_server(int port)
{
   if (net_mode != NET_MODE_NONE || net_current_transport->open(port) > 0)
      return false;
   net_mode = NET_MODE_SERVER;
   return true;
}

bool net_open_client(const char *host, int port)
{
   if (net_mode != NET_MODE_NONE || net_current_transport->open(port) > 0)
      return false;
   if (!net_current_transport->connect(host, port)) {
      net_current_transport->close();
      return false;
   }
   net_mode = NET_MODE_CLIENT;
   return true;
}

void net_poll(void)
{
   if (net_mode == NET_MODE_NONE)
      return;
   if (net_mode == NET_MODE_SERVER)
      net_current_transport->poll_server();
   else
      net_current_transport->poll_client();
}

void net_set_nick(const char *text) { net_copy_text(net_nick, text); }

void net_send_chat(const char *text)
{
   char line[NET_TEXT_BUFFER_SIZE];
   uszprintf(line, sizeof line, "<%s> %s", net_nick, text);
   // The nick and the text together may run past the limit.
   if (ustrlen(line) > NET_TEXT_LIMIT)
      usetc(line + uoffset(line, NET_TEXT_LIMIT), 0);
   net_current_transport->send_chat(line);
}

// ---------------------------------------------------------------- the NetPlay dialog

// The port as typed: a decimal number, 0 for text that is none (numbers
// beyond the range of int give its nearest end).
static int gui_netplay_port(const char *text)
{
   const long value = std::strtol(text, nullptr, 10);
   return value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : (int)value;
}

static void gui_set_flag(DIALOG &d, int flag, bool on)
{
   d.flags = on ? (d.flags | flag) : (d.flags & ~flag);
}

static void gui_set_edit(DIALOG &d, char *text, int limit)
{
   d.dp = text;
   d.d1 = limit;
}

// Fills the dialog's copy with the stored [netplay] values; the host only for
// a client, whose host field alone is enabled.
static void gui_netplay_fill(DIALOG *dialog, bool client)
{
   std::snprintf(gui_netplay_port_text, sizeof gui_netplay_port_text, "%d",
                 config_get_int("netplay", "port", NET_DEFAULT_PORT));
   net_copy_text(gui_netplay_nick_text, get_config_string("netplay", "nick", ""));
   net_copy_text(gui_netplay_host_text, client ? get_config_string("netplay", "host", "") : "");

   gui_set_flag(dialog[GUI_NETPLAY_HOST_LABEL], D_DISABLED, !client);
   gui_set_flag(dialog[GUI_NETPLAY_HOST], D_DISABLED, !client);
   gui_set_edit(dialog[GUI_NETPLAY_HOST], gui_netplay_host_text, client ? NET_TEXT_LIMIT : 0);
   gui_set_edit(dialog[GUI_NETPLAY_PORT], gui_netplay_port_text, NET_TEXT_LIMIT);
   gui_set_edit(dialog[GUI_NETPLAY_NICK], gui_netplay_nick_text, NET_TEXT_LIMIT);
}

// Runs the "NetPlay" dialog; on OK stores what was typed and tries to open
// the session, which leads to the lobby.
static int gui_netplay_start(bool client)
{
   DIALOG *dialog = gui_netplay_dialog;
   // A missing copy stops the program in the runner.
   if (dialog)
      gui_netplay_fill(dialog, client);
   if (gui_run_dialog(dialog) != GUI_NETPLAY_OK)
      return D_O_K;

   const int port = gui_netplay_port(gui_netplay_port_text);
   if (client)
      set_config_string("netplay", "host", gui_netplay_host_text);
   set_config_int("netplay", "port", port);
   set_config_string("netplay", "nick", gui_netplay_nick_text);
   config_write_file();

   const bool opened = client ? net_open_client(gui_netplay_host_text, port) : net_open_server(port);
   if (!opened) {
      gui_error(client ? "Failed to connect to remote host!" : "Failed to open server!");
      return D_O_K;
   }
   gui_message("NetPlay session opened.");
   net_set_nick(gui_netplay_nick_text);
   return gui_netplay_lobby();
}

int gui_netplay_server(void) { return gui_netplay_start(false); }
int gui_netplay_client(void) { return gui_netplay_start(true); }

// ---------------------------------------------------------------- the lobby

static void gui_lobby_text_box(DIALOG &d, char *text)
{
   d.bg = makecol(0, 0, 0);
   d.fg = makecol(240, 240, 240);
   usetc(text, 0);
   d.dp = text;
   d.d1 = NET_TEXT_LIMIT;
}

// The lobby's copy made ready: centred on a cleared screen, themed, its texts
// empty; Load only for a server, and OK (which would leave the lobby with
// the session open) never.
static void gui_lobby_prepare(DIALOG *lobby)
{
   clear_bitmap(gui_get_screen());
   centre_dialog(lobby);
   gui_color_dialog(lobby);
   lobby[0].dp3 = datafile[LARGE_FONT].dat;

   gui_lobby_text_box(lobby[GUI_LOBBY_MESSAGES], gui_lobby_messages_text);
   gui_lobby_text_box(lobby[GUI_LOBBY_PLAYERS], gui_lobby_players_text);
   usetc(gui_lobby_chat_text, 0);
   gui_set_edit(lobby[GUI_LOBBY_CHAT], gui_lobby_chat_text, NET_TEXT_LIMIT);

   gui_set_flag(lobby[GUI_LOBBY_LOAD], D_DISABLED, net_mode != NET_MODE_SERVER);
   lobby[GUI_LOBBY_OK].flags |= D_DISABLED;
}

int gui_netplay_lobby(void)
{
   DIALOG *lobby = gui_lobby_dialog;
   if (!lobby)
      log_assertion_failed(__LINE__, NET_SOURCE);
   gui_lobby_prepare(lobby);

   DIALOG_PLAYER *player = init_dialog(lobby, -1);
   if (!player) {
      gui_error("Failed to create dialog player!");
      return D_O_K;
   }
   while (!quit_requested() && update_dialog(player)) {
      net_poll();
      gui_present();
   }
   if (shutdown_dialog(player) == GUI_LOBBY_OK)
      return D_CLOSE;

   net_close();
   BITMAP *target = gui_get_screen();
   clear_bitmap(target);
   if (!rom_is_loaded)
      gui_draw_desktop(target);
   gui_message("NetPlay session closed.");
   return D_O_K;
}
