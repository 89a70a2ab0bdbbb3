// The layer, tile map and tile built-ins (stand-in until the layer built-in
// family is registered here).
#pragma once

// Registers the layer, tile map and tile built-ins (the end of "Zeko..").
void InitLayerFunctions();
