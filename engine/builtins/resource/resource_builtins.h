// The Resource family: scripts' read and write access to the game's assets
// (sprites, backgrounds, legacy sounds, fonts, scripts, paths, timelines,
// object definitions, room templates) and the asset look-up by name.
#pragma once

// Registers the family in its fixed order (resource_family.cpp). The data
// file's room format decides a few names: layer-format files get the sprite
// speed built-ins and the room viewport and camera built-ins, the others
// object depths and room_set_view.
void InitResourceFunctions();
