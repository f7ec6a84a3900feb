// Minimal network layer: nothing to set up yet.
#include "gui/net.h"

int net_transport_init(void) { return 0; }
void net_transport_exit(void) {}
int net_init(void) { return 0; }
void net_exit(void) {}
