// Network play: the session layer over a transport, the NetPlay menu's
// commands and the lobby that runs while a session is open.
#pragma once

#include "gui/gui.h"

// ---------------------------------------------------------------- session layer

enum {
   NET_MODE_NONE = 0,
   NET_MODE_SERVER = 1,
   NET_MODE_CLIENT = 3,
};

// The open session's mode; NET_MODE_NONE while none is open.
extern int net_mode;

// Texts of network play (nick, host, port, chat lines) hold at most this many
// characters; their buffers have room for that many of the widest.
enum { NET_TEXT_LIMIT = 1023 };
enum { NET_TEXT_BUFFER_SIZE = gui_edit_buffer_size(NET_TEXT_LIMIT) };

// The player's nick, which starts every chat line sent.
extern char net_nick[NET_TEXT_BUFFER_SIZE];

// [netplay] port when none is stored.
enum { NET_DEFAULT_PORT = 10755 };

// Always 0; at start-up.
int net_init(void);
// At shut-down: closes a session that is still open.
void net_exit(void);
// Open a session as server or client; false when one is open already or the
// transport fails.
bool net_open_server(int port);
bool net_open_client(const char *host, int port);
// Closes the open session, if any.
void net_close(void);
// One pass of the open session; nothing without one.
void net_poll(void);
// The nick: at most NET_TEXT_LIMIT characters of `text`.
void net_set_nick(const char *text);
// A line typed into the lobby's chat line: sent as "<nick> text", at most
// NET_TEXT_LIMIT characters. The text is data, never a format.
void net_send_chat(const char *text);

// ---------------------------------------------------------------- transport

// What the session layer runs over.
struct net_transport {
   int (*open)(int port);                      // above 0: failed
   void (*close)(void);
   int (*poll_server)(void);
   int (*connect)(const char *host, int port); // 0: no connection
   void (*poll_client)(void);
   void (*send_chat)(const char *line);
};

// This program has no network transport: its operations give fixed answers,
// so that every session open fails and nothing is sent or received.
int net_transport_init(void); // 1; at start-up
void net_transport_exit(void); // at shut-down
int net_transport_open(int port); // 1: failed
void net_transport_close(void);
int net_transport_poll_server(void); // 1
int net_transport_connect(const char *host, int port); // 0; a null host stops the program
void net_transport_poll_client(void);
void net_transport_send_chat(const char *line); // the line goes nowhere

extern const net_transport net_fixed_transport;
// The transport the session layer uses; null: the fixed one.
void net_set_transport(const net_transport *transport);

// ---------------------------------------------------------------- dialogs

// Objects of the "NetPlay" dialog that the commands fill in.
enum {
   GUI_NETPLAY_HOST_LABEL = 2,
   GUI_NETPLAY_HOST = 4,
   GUI_NETPLAY_PORT = 7,
   GUI_NETPLAY_NICK = 11,
   GUI_NETPLAY_OK = 12,
   GUI_NETPLAY_CANCEL = 13,
};

// Objects of the "Lobby" dialog.
enum {
   GUI_LOBBY_MESSAGES = 2,
   GUI_LOBBY_PLAYERS = 3,
   GUI_LOBBY_PLAYER_1 = 5, // the check boxes of players 1 to 4
   GUI_LOBBY_CHAT = 10,
   GUI_LOBBY_LOAD = 11,
   GUI_LOBBY_OK = 12,
   GUI_LOBBY_CANCEL = 13,
};

// The edit buffers of the "NetPlay" dialog and the lobby's texts.
extern char gui_netplay_host_text[NET_TEXT_BUFFER_SIZE];
extern char gui_netplay_port_text[NET_TEXT_BUFFER_SIZE];
extern char gui_netplay_nick_text[NET_TEXT_BUFFER_SIZE];
extern char gui_lobby_messages_text[GUI_TEXT_SIZE];
extern char gui_lobby_players_text[GUI_TEXT_SIZE];
extern char gui_lobby_chat_text[NET_TEXT_BUFFER_SIZE];

// NetPlay > Start as Server... and Start as Client...: the "NetPlay" dialog;
// on OK its values are stored under [netplay] and the session opened. D_O_K,
// or the lobby's result.
int gui_netplay_server(void);
int gui_netplay_client(void);
// The lobby of the open session: D_CLOSE when it was left with OK (the
// session stays open), else D_O_K after the session was closed.
int gui_netplay_lobby(void);
