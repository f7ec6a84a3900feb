// Minimal network layer: nothing to set up yet.
#include "gui/net.h"

#include <allegro.h>

int net_transport_init(void) { return 0; }
void net_transport_exit(void) {}
int net_init(void) { return 0; }
void net_exit(void) {}

// ---------------------------------------------------------------- not yet available
// The session layer and the NetPlay dialogs are not built yet: a chat line
// goes nowhere, and each command does nothing and leaves the menu interface
// open.
void net_send_chat(const char *) {}
int gui_netplay_server(void) { return D_O_K; }
int gui_netplay_client(void) { return D_O_K; }
