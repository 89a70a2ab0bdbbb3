// Drawing of layer elements that the tile map built-ins share with the
// room's layer drawing.
#pragma once

class CLayer;
struct CLayerBackgroundElement;
struct CLayerTileElement;
struct CLayerTilemapElement;

// A view's rectangle in room coordinates.
struct RoomDrawRect {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

// Draws the cells of a tile map that touch the rectangle. With a layer: at
// the element's position plus the layer's offset, at the current drawing
// depth. Without one (the tile map built-ins): at (x, y) and depth z.
void Layer_DrawTilemapElement(const RoomDrawRect& rect, const CLayer* layer,
                              const CLayerTilemapElement* element, float x = 0.0f,
                              float y = 0.0f, float z = 0.0f);
// A background element: its sprite tiled from the layer's offset over the
// rectangle, or without a sprite the whole target filled with its colour.
void Layer_DrawBackgroundElement(const RoomDrawRect& rect, const CLayer* layer,
                                 const CLayerBackgroundElement* element);
// A single tile element, culled by its own box against the rectangle.
void Layer_DrawTileElement(const RoomDrawRect& rect, const CLayer* layer,
                           const CLayerTileElement* element);
