// Network play: the session layer over a transport, and the NetPlay menu's
// commands.
#pragma once

int net_transport_init(void);
void net_transport_exit(void);
int net_init(void);
void net_exit(void);
// A line typed into the lobby's chat line.
void net_send_chat(const char *text);

// NetPlay > Start as Server... and Start as Client...
int gui_netplay_server(void);
int gui_netplay_client(void);
