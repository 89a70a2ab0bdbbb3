/*
 * Builds small media files in memory as byte strings and writes them, with JSON and C++ text, into
 * a temporary folder that gamepack can pack. Small() and Full() choose the contents, while Wav(),
 * OggHeader() and Png() supply the binary files. The pieces depend on each other by name: an image
 * or sound named in the JSON is written under art/, and an event, script or creation code listed
 * there needs a function of the matching name in the sources under game/. A change to one side has
 * to be carried to the other.
 */
#include "tests/tools/description_dir.h"

#include "tools/writer/texture_chunks.h"

std::string DescriptionDir::Wav(int samples) {
    // The shifts put the lowest byte first, as RIFF requires, whatever the byte order of the host:
    // 22050 is 0x5622 and becomes 22 56 00 00.
    auto u32 = [](uint32_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8),
                           static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
    };
    auto u16 = [](uint16_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8)};
    };
    const std::string data(static_cast<size_t>(samples) * 2, '\0');
    // These fields add up to the 16 bytes stated as the chunk's length below. The byte rate 44100
    // is 22050 samples of 2 bytes, so the two change together.
    const std::string fmt = u16(1) + u16(1) + u32(22050) + u32(44100) + u16(2) + u16(16);
    const std::string body =
        "WAVEfmt " + u32(16) + fmt + "data" + u32(static_cast<uint32_t>(data.size())) + data;
    // The RIFF size leaves out the tag and the size word itself. Wav(64) has 128 data bytes, a
    // stated size of 164 and 172 bytes in all.
    return "RIFF" + u32(static_cast<uint32_t>(body.size())) + body;
}

std::string DescriptionDir::OggHeader() {
    std::string page = "OggS";
    page += std::string{'\0', '\x02'};         // version 0, first page
    page += std::string(8 + 4 + 4 + 4, '\0');  // granule, serial, sequence, checksum
    // The segment length must equal what follows it: 7 + 4 + 5 + 12 + 2 = 30 bytes.
    page += std::string{'\x01', '\x1e'};       // one segment of 30 bytes
    page += std::string("\x01vorbis", 7);
    page += std::string(4, '\0');                             // version
    page += std::string{'\x02', '\x44', '\xac', '\0', '\0'};  // 2 channels, 44100 Hz
    page += std::string(12, '\0');                            // bit rates
    // The first byte holds two powers of two: the low half 8 gives blocks of 256 samples, the high
    // half 11 gives 2048.
    page += std::string{'\xb8', '\x01'};                      // block sizes, framing
    return page;
}

std::string DescriptionDir::Png(int w, int h, bool (*paint)(int x, int y), uint32_t rgb) {
    // Starting from zero leaves unpainted pixels fully transparent. The cast widens w before the
    // multiplication, so the product is not computed in int.
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!paint(x, y)) continue;
            uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            // rgb is read as 0xRRGGBB and its top byte is ignored: 0x40A0FF gives 64, 160, 255.
            p[0] = static_cast<uint8_t>(rgb >> 16);
            p[1] = static_cast<uint8_t>(rgb >> 8);
            p[2] = static_cast<uint8_t>(rgb);
            p[3] = 255;
        }
    const std::vector<uint8_t> png = vtwriter::EncodePng(w, h, rgba);
    return std::string(png.begin(), png.end());
}

namespace {

bool Everywhere(int, int) {
    return true;
}
// A 6 x 6 frame with a 2 x 2 dot at (1, 1), then at (3, 3).
bool DotA(int x, int y) {
    return x >= 1 && x <= 2 && y >= 1 && y <= 2;
}
// Both frames lie side by side in a 12 x 6 image. Subtracting 6 turns x into the second frame's
// own column, so its dot covers image columns 9 and 10.
bool StripOfTwo(int x, int y) {
    return x < 6 ? DotA(x, y) : (x - 6 >= 3 && x - 6 <= 4 && y >= 3 && y <= 4);
}
bool Ring(int x, int y) {
    // Doubled coordinates keep the centre (3.5, 3.5) of an 8 x 8 image in whole numbers. Pixel (0,
    // 3) gives 49 + 1 = 50 and stays clear, (2, 3) gives 9 + 1 = 10 and is painted, and (3, 3)
    // gives 2 and falls in the hole. The paint therefore spans 1 to 6 both ways, the "bbox" Full()
    // states for spr_ring.
    const int dx = 2 * x - 7, dy = 2 * y - 7;
    return dx * dx + dy * dy <= 49 && dx * dx + dy * dy >= 9;
}

}  // namespace

void DescriptionDir::Small(const TempDir& dir) {
    dir.Write("description/game.json", R"({"name": "mini"})");
    dir.Write("description/sprites.json", R"([{"name": "spr_a", "file": "a.png"}])");
    dir.Write("description/objects.json",
              R"([{"index": 0, "name": "obj_a", "sprite": "spr_a", "events": ["Step_0"]}])");
    dir.Write("description/rooms.json",
              R"([{"index": 0, "name": "rm_a", "creation_code": true,
                   "instances": [{"id": 1, "object": "obj_a"}]}])");
    dir.Write("art/a.png", Png(4, 4, Everywhere, 0xFF0000));
    // The uv:: and bv:: names in the comment and the text literal are bait: a scan for variable
    // uses must find hp and x alone. The two functions answer the room's creation code and the
    // object's Step_0.
    dir.Write("game/code.cpp", R"(// uv::not_a_use in a comment
#include "game/game_names.h"
void vtl_Room_rm_a_Create(CInstance* self, CInstance*) {
    const char* text = "bv::nor_in_a_text";
    Var(self, uv::hp) = 3;
}
void vtl_Object_obj_a_Step_0(CInstance* self, CInstance* other) {
    Var(self, bv::x) += 1;
}
)");
}

void DescriptionDir::Full(const TempDir& dir) {
    dir.Write("description/game.json",
              R"({"name": "full", "display_name": "Full Game", "window": [320, 240],
                  "game_id": 7, "debug": true})");
    dir.Write("description/options.json",
              R"({"audio_engine": true, "cursor": false, "window_colour": "#102030",
                  "constants": {"VersionMajor": "2", "@@SleepMargin": 4}})");
    // The order is the reverse of the rooms' indices, so a mix-up of the two shows in the dump.
    dir.Write("description/room_order.json", R"(["rm_b", "rm_a"])");
    // Three ways to give frames: a strip cut into two, a list of files, and a plain box from a
    // size and a colour with no file. The explicit index 3 leaves a gap after spr_strip.
    dir.Write("description/sprites.json",
              R"([{"name": "spr_strip", "file": "strip.png", "frames": 2, "origin": [3, 3],
                   "collision": "precise", "mask": {"separate": true}},
                  {"index": 3, "name": "spr_ring", "frames": ["ring.png", "ring.png"],
                   "bbox": [1, 1, 6, 6], "mask": {"shape": "ellipse"}, "trim": false},
                  {"name": "spr_box", "size": [3, 2], "colour": [0, 0, 255],
                   "collision": "rotated_box", "bbox": "full"}])");
    dir.Write("description/backgrounds.json",
              R"([{"name": "bg_tiles", "file": "tiles.png", "smooth": true}])");
    // The font file is not written here; the folder holding it must be among the packer's file
    // directories.
    dir.Write("description/fonts.json",
              R"([{"name": "fnt_small", "file": "DejaVuSans.ttf", "size": 8,
                   "ranges": [[65, 67], [97, 97]], "italic": true}])");
    dir.Write("description/sounds.json",
              R"([{"name": "snd_wav", "file": "beep.wav", "volume": 0.5, "pan": -0.25},
                  {"name": "snd_ogg", "file": "music.ogg", "decompress_on_load": true}])");
    dir.Write("description/paths.json",
              R"([{"name": "pth_a", "smooth": true, "closed": true, "precision": 2,
                   "points": [[0, 0], [10.5, 0, 50], [10, 10]]}])");
    dir.Write("description/timelines.json", R"([{"name": "tml_a", "moments": [0, 15, 40]}])");
    // Index 2 for scr_c leaves index 1 without a script.
    dir.Write("description/scripts.json", R"(["scr_a", {"index": 2, "name": "scr_c"}])");
    dir.Write("description/global_initialisers.json", R"(["setup"])");
    dir.Write("description/objects/parents.json",
              R"([{"index": 4, "name": "obj_base", "events": ["Create_0"]}])");
    // The parent comes from another file of the folder and has the higher index, 4 against 1, so
    // references must resolve across files and regardless of index order.
    dir.Write("description/objects/things.json",
              R"([{"index": 1, "name": "obj_thing", "parent": "obj_base", "sprite": "spr_strip",
                   "mask": "spr_ring", "depth": -5, "solid": true, "persistent": true,
                   "events": ["Step_0", "Collision_obj_base", "Alarm_3", "KeyPress_65"]}])");
    dir.Write("description/rooms/rm_a.json",
              R"({"index": 0, "name": "rm_a", "size": [320, 240], "speed": 30,
                  "colour": "#ff8000", "caption": "A", "creation_code": true,
                  "backgrounds": [{"background": "bg_tiles", "x": 4, "hspeed": 1,
                                   "stretch": true}],
                  "views_enabled": true,
                  "views": [{"visible": true, "view": [0, 0, 160, 120],
                             "port": [0, 0, 320, 240], "border": [16, 8], "speed": [4, -1],
                             "follow": "obj_thing"}],
                  "instances": [{"id": 5, "object": "obj_thing", "x": 10, "y": 20,
                                 "creation_code": true, "scale": [2, 0.5], "angle": 45}],
                  "tiles": [{"background": "bg_tiles", "source": [2, 2, 4, 4], "x": 8,
                             "y": 8, "depth": 100, "colour": "#00ff00", "alpha": 0.5}]})");
    dir.Write("description/rooms/rm_b.json",
              R"({"index": 1, "name": "rm_b", "persistent": true, "show_colour": false,
                  "clear_display_buffer": false})");
    dir.Write("art/strip.png", Png(12, 6, StripOfTwo, 0x40A0FF));
    dir.Write("art/ring.png", Png(8, 8, Ring, 0x50C050));
    dir.Write("art/tiles.png", Png(8, 8, Everywhere, 0x808080));
    dir.Write("art/beep.wav", Wav(64));
    dir.Write("art/music.ogg", OggHeader());
    // Timeline functions are numbered by the moment's place in the list, not by its step: moments
    // 0, 15 and 40 give 0, 1 and 2.
    dir.Write("game/scripts.cpp", R"(#include "game/game_names.h"
RValue* vtl_Script_scr_a(CInstance* self, CInstance* other, RValue* result, int argc,
                         RValue** args) {
    CallBuiltin(bf::room_goto, self, other, *result, res::rm_b);
    return result;
}
RValue* vtl_Script_scr_c(CInstance*, CInstance*, RValue* result, int, RValue**) {
    GlobalVar(uv::level) = GlobalVar(uv::delete_) + 1;  // a keyword as a name
    return result;
}
void vtl_GlobalInit_setup(CInstance*, CInstance*) { GlobalVar(uv::level) = 1; }
void Timeline_tml_a_0(CInstance*, CInstance*) {}
void Timeline_tml_a_1(CInstance*, CInstance*) {}
void Timeline_tml_a_2(CInstance*, CInstance*) {}
)");
    // Collision_obj_base in the description becomes Collision_4 here, after obj_base's index. The
    // 5 in vtl_RoomCC_rm_a_5_Create is the instance's id. Changing either number in the JSON means
    // renaming the function.
    dir.Write("game/objects.cpp", R"(#include "game/game_names.h"
void vtl_Object_obj_base_Create_0(CInstance* self, CInstance*) { Var(self, uv::hp) = 10; }
void vtl_Object_obj_thing_Step_0(CInstance* self, CInstance*) { Var(self, bv::image_angle) += 1; }
void vtl_Object_obj_thing_Collision_4(CInstance*, CInstance*) {}
void vtl_Object_obj_thing_Alarm_3(CInstance*, CInstance*) {}
void vtl_Object_obj_thing_KeyPress_65(CInstance*, CInstance*) {}
void vtl_Room_rm_a_Create(CInstance*, CInstance*) {}
void vtl_RoomCC_rm_a_5_Create(CInstance* self, CInstance*) { Var(self, bv::alarm, 3) = 2; }
)");
}
