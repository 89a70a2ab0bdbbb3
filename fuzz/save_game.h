// The game the saved-game fuzzer loads saves into, shared with its seed
// tool: a writer-made file with two objects and two rooms, loaded as a
// start-up loads it, with room 0 entered (its instances made) and given a
// legacy tile and layers holding a background, a tile map, a sprite and a
// tile element.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/data/runner_load.h"
#include "engine/room/layers.h"
#include "engine/room/room.h"
#include "engine/room/room_table.h"
#include "engine/room/run_rooms.h"
#include "engine/run/run_state.h"
#include "tools/writer/data_file.h"

inline bool SaveFuzz_StartGame() {
    vtwriter::DataFile f;
    const int a = f.AddObject("obj_a");
    const int b = f.AddObject("obj_b");
    const int room = f.AddRoom("rm_a");
    f.Place(room, a, 1, 2);
    f.Place(room, a, 3, 4);
    f.Place(room, b, 5, 6);
    f.AddRoom("rm_b");
    f.variables.globalCount = 1;
    std::vector<uint8_t> bytes;
    if (!f.Build(&bytes, nullptr) || !LoadGameFromMemory(bytes.data(), bytes.size())) return false;

    RunRooms_SetLength(Room_Count());
    auto* live = new CRoom();
    RunRooms.live[0] = live;
    RunRooms.current = live;
    RunState.room = 0;
    live->CopyFromTemplate(Room_Data(0), false, true);
    live->AddTileRecord(RoomTile{});

    CLayer* layer = Layer_Create(live, 10, "ground");
    auto* bg = static_cast<CLayerBackgroundElement*>(Layer_NewElement(LAYER_ELEMENT_BACKGROUND));
    bg->m_data = std::make_unique<CLayerBackgroundData>();
    Layer_AddElement(live, layer, bg, false);
    auto* map = static_cast<CLayerTilemapElement*>(Layer_NewElement(LAYER_ELEMENT_TILEMAP));
    map->m_width = 3;
    map->m_height = 2;
    map->m_cells = {1, 2, 3, 4, 5, 6};
    Layer_AddElement(live, layer, map, false);
    Layer_AddElement(live, layer, Layer_NewElement(LAYER_ELEMENT_SPRITE), false);
    Layer_AddElement(live, Layer_Create(live, -10, nullptr), Layer_NewElement(LAYER_ELEMENT_TILE),
                     false);
    return true;
}
