// gamepack's library: the game's data file, and the compiled game's link
// record, from the game's description (description.h says how it is split
// into files). Fields of each kind, all optional unless marked:
//
// game:      name, display_name, window [w, h], game_id, debug (false);
//            the window's switches (all false): keep_aspect (the picture
//            keeps its proportions in a window of another shape), resizable,
//            full_screen_switching
// options:   audio_engine, cursor (true), full_screen, set_display_mode,
//            abort_on_error, collision_tree, box_rounding (switches);
//            window_colour "#RRGGBB"; constants {"name": "value", ...}
// room_order ["rm_a", ...] (default: every room by index)
// sprites:   name*, index; the frames: file (a PNG; with frames N, a
//            horizontal strip of N frames) or frames ["a.png", ...], or a
//            placeholder of size [w, h] and colour [r, g, b(, a)];
//            origin [x, y]; collision "box" | "precise" | "rotated_box";
//            bbox "auto" | "full" | [left, top, right, bottom];
//            mask {shape "precise" | "rectangle" | "ellipse" | "diamond",
//            separate, tolerance 0-255}; transparent, smooth, preload; trim
//            (true: frames are stored without their transparent border);
//            own_page (the image fills a texture page of its own, for textures
//            whose UVs repeat on models); min_frames (fewer sub-images are
//            refused); a skeleton sprite instead: skeleton* (its JSON),
//            atlas* (its atlas text), page* (the atlas's one page, a PNG)
// backgrounds: name*, index, file* (PNG), transparent, smooth, preload,
//            own_page
// fonts:     name*, index, file* (TrueType), size* (points), bold, italic,
//            antialias (true), ranges [[first, last], ...] ([[32, 127]])
// sounds:    name*, index, file* (WAV or Ogg Vorbis), volume, pan, effects;
//            audio engine on: decompress_on_load (Ogg); off: kind 0-3, preload
// paths:     name*, index, points* [[x, y(, speed)], ...], smooth, closed,
//            precision 0-8
// shaders:   name*, index, vertex*, fragment* (GLSL 1.20 files; the
//            attributes are those the vertex source declares)
// timelines: name*, index, moments [step, ...] (ascending)
// scripts:   "name" or {name*, index}
// global_initialisers: ["name", ...], each the code "vtl_GlobalInit_<name>"
// objects:   index*, name*, parent, sprite, mask, depth, visible, solid,
//            persistent, events ["Create_0", "Collision_obj_wall", ...]
// rooms:     index*, name*, size, speed, persistent, colour, show_colour,
//            caption, creation_code, views_enabled, clear_view_background,
//            clear_display_buffer, backgrounds [{background, visible,
//            foreground, x, y, tile_horizontally, tile_vertically, hspeed,
//            vspeed, stretch}], views [{visible, view [x, y, w, h], port,
//            border, speed, follow}], instances [{id*, object*, x, y,
//            creation_code, scale, angle}], tiles [{background*, source*
//            [left, top, w, h], x, y, depth, scale, colour, alpha}]
//
// Entries without an index take the lowest free ones of their kind in the
// order given; objects and rooms carry the indices the game's code uses. An
// event is "<Event>_<sub-type>" or the compiled function's full name; event
// names are Create, Destroy, Alarm, Step, Collision, Keyboard, Mouse, Other,
// Draw, KeyPress, KeyRelease, Trigger, CleanUp, Gesture, PreCreate. A placed
// instance's "id" N is stored as 100000 + N; its creation code (true, or the
// function's name) is "vtl_RoomCC_<room>_<N>_Create", a room's is
// "vtl_Room_<room>_Create". Files are looked up in the description's folder,
// then in the file folders given; a file name is relative and stays inside
// the folder (an absolute name, or one that climbs out, is refused).
//
// The data file uses format version 15 and project generation 1. Code
// entries, which the compiled function table follows index by index: scripts
// by index, global initialisers, timeline moments (timelines by index),
// object events (objects by index, each object's in the order given), then
// each room's creation code before its instances' (rooms by index).
#pragma once

#include <string>
#include <vector>

#include "tools/gamepack/description.h"
#include "tools/gamepack/json_fields.h"
#include "tools/writer/data_file.h"

namespace gamepack {

struct BuildSettings {
    // Folders searched for art, sound and font files after the description's
    // own folder, in order.
    std::vector<std::string> fileDirectories;
    // The game code's user variables in slot order, written to "VARI".
    std::vector<std::string> userVariables;
};

// A resource of the data file by name, for the game code's constants.
struct ResourceName {
    std::string name;
    int32_t index = 0;
};

struct PackOptions {
    std::string description;  // a folder, or a single JSON document
    std::string output;       // the data file
    std::vector<std::string> fileDirectories;
    // With both set, the link record is written from the sources of the
    // compiled game (every folder given, one game) into linkOutput
    // (game_names.h, game_link.cpp).
    std::vector<std::string> gameSources;
    std::string linkOutput;
};

// Builds and writes everything, or (with every problem in *errors, each
// naming its file, entry and field) writes nothing.
bool Pack(const PackOptions& options, std::vector<std::string>* errors);

// Fills file from a read description; resources (when given) receive every
// named resource. False when a message was added.
bool BuildDescription(const Description& description, const BuildSettings& settings,
                      vtwriter::DataFile* file, std::vector<ResourceName>* resources,
                      Messages& messages);

// The single-document form from its text; false with one message per
// problem (each prefixed with source), the file then incomplete.
bool BuildDataFile(const std::string& jsonText, const std::string& source, vtwriter::DataFile* file,
                   std::vector<std::string>* errors);

// Pack without a link record.
bool PackFile(const std::string& input, const std::string& output,
              std::vector<std::string>* errors);

}  // namespace gamepack
