// Stand-in until layer drawing is built in this folder: tile maps draw
// nothing.
#include "engine/room/layer_draw.h"

void Layer_DrawTilemapElement(const RoomDrawRect&, const CLayer*, const CLayerTilemapElement*,
                              float, float, float) {}
