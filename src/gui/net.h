// Network play session layer; there is no transport.
#pragma once

int net_transport_init(void);
void net_transport_exit(void);
int net_init(void);
void net_exit(void);
