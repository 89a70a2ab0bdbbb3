// The network_* built-ins: sockets and servers addressed by their index in
// the socket table (engine/net/socket_table.h).
#pragma once

// Registers the fifteen built-ins in their fixed order.
void InitNetworkingFunctions();
