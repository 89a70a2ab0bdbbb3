// Virtual buttons: the slots, the options file's definitions and the block
// in saved games.
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/data/options_ini.h"
#include "engine/run/input_state.h"
#include "engine/runtime/value_conversions.h"
#include "engine/script/constants.h"

namespace {

// Leads the saved block. Loading refuses a block that starts with another number, so a changed
// layout needs a new value here.
constexpr int32_t kSaveFormat = 851;

// Slots are zero-based here, whereas IO_AddVirtualButton returns the slot plus one.
bool ValidSlot(int32_t slot) {
    return slot >= 0 && slot < IO_VIRTUAL_BUTTONS;
}

// A named constant's value, truncated, low byte kept; 0 for an unknown name.
int32_t ConstantByte(const char* name) {
    const RValue* value = FindConstantNoCase(name);
    if (!value) return 0;
    const double v = ValueToReal(value);
    // Converting a NaN or an infinity to an integer is undefined, so both give 0 before the cast.
    // A value of 300.7 becomes 300 and then 44 in the low byte; -1 becomes 255.
    if (!std::isfinite(v)) return 0;
    return static_cast<int32_t>(static_cast<int64_t>(std::trunc(v)) & 0xFF);
}

bool StartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// A missing key reads as 0, the same as a key set to 0.
int32_t IniInt(const COptionsIni& ini, const std::string& section, const char* key) {
    const std::string* value = ini.FindKey(section, key);
    return value ? IniIntegerValue(*value) : 0;
}

// Writes the least significant byte first whatever the host's byte order: 851 (0x353) becomes 53
// 03 00 00. Reader::Get relies on this order.
void Put32(std::vector<uint8_t>* out, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) out->push_back(static_cast<uint8_t>(v >> shift));
}
void Put16(std::vector<uint8_t>* out, uint16_t v) {
    out->push_back(static_cast<uint8_t>(v));
    out->push_back(static_cast<uint8_t>(v >> 8));
}

// Reads little-endian values from a block, failing once past its end.
struct Reader {
    const uint8_t* data;
    size_t length;
    size_t at = 0;
    bool ok = true;
    // After one failed read every later one returns 0 as well, so a caller may read a run of
    // fields and test ok once at the end. The subtraction cannot wrap, because at never passes
    // length.
    int32_t Get(size_t n) {
        if (!ok || length - at < n) {
            ok = false;
            return 0;
        }
        uint32_t v = 0;
        for (size_t i = 0; i < n; ++i) v |= static_cast<uint32_t>(data[at + i]) << (8 * i);
        at += n;
        // Two-byte values are sign-extended: FF FF gives -1, and the cast to uint16_t on loading
        // flags turns that back into 0xFFFF.
        return n == 2 ? static_cast<int16_t>(v) : static_cast<int32_t>(v);
    }
};

}  // namespace

// A slot is free only when its whole flags word is 0, so the shown bit (2) alone also keeps it
// taken. The -1 covers both a full table and slots that are not allocated yet.
int32_t IO_FindFreeVirtualButton() {
    if (!Input.slotsAllocated) return -1;
    for (int32_t i = 0; i < IO_VIRTUAL_BUTTONS; ++i)
        if (Input.slots[i].flags == 0) return i;
    return -1;
}

int32_t IO_AddVirtualButton(int32_t x, int32_t y, int32_t w, int32_t h, int32_t key) {
    const int32_t slot = IO_FindFreeVirtualButton();
    if (slot < 0) return -1;
    VirtualButton& b = Input.slots[slot];
    // Clears what the slot's previous button left behind, such as u, v and button, which are not
    // set below.
    b = VirtualButton{};
    b.index = static_cast<uint16_t>(slot);
    b.x = x;
    b.y = y;
    b.w = w;
    b.h = h;
    // Edges are stored next to the size and must be kept in step with it: x 10 and w 50 give right
    // 60.
    b.right = x + w;
    b.bottom = y + h;
    b.key = key;
    // Taken but not shown; IO_ShowVirtualButton adds the shown bit.
    b.flags = 1;
    return slot + 1;
}

void IO_FreeVirtualButton(int32_t slot) {
    // Only the flags change. The old rectangle and key stay in the slot until it is taken again,
    // so readers must test flags first.
    if (ValidSlot(slot)) Input.slots[slot].flags = 0;
}

void IO_ShowVirtualButton(int32_t slot, bool shown) {
    if (!ValidSlot(slot)) return;
    if (shown)
        Input.slots[slot].flags |= 2;
    else
        Input.slots[slot].flags &= static_cast<uint16_t>(~2u);
}

void IO_FreeAllVirtualButtons() {
    for (VirtualButton& b : Input.slots) b.flags = 0;
}

// Mouse names ("MB_") give 0, because they belong to the BUTTON entry. "VK_" names are looked up
// as constants, and other text gives the code of its first character: "A" and "Apple" both give
// 65. Null, empty text or leading white space gives 0.
int32_t IO_KeyFromName(const char* text) {
    if (!text || StartsWith(text, "MB_")) return 0;
    if (StartsWith(text, "VK_")) return ConstantByte(text);
    if (*text == '\0' || std::isspace(static_cast<unsigned char>(*text))) return 0;
    return static_cast<unsigned char>(*text);
}

void IO_ReadVirtualButtonOptions(const char* optionsPath) {
    COptionsIni ini;
    // A missing path or a file that does not load leaves the earlier definitions, texture and tap
    // setting as they were.
    if (!optionsPath || !ini.LoadFile(optionsPath)) return;
    const int32_t count = IniInt(ini, "IO_VIRTUAL_BUTTONS", "NUM_BUTTONS");
    if (const std::string* texture = ini.FindKey("IO_VIRTUAL_BUTTONS", "TEXTURE"))
        Input.buttonTexture = *texture;
    // No more buttons than slots can ever be placed.
    Input.optionButtons.clear();
    // A zero or negative count leaves the list empty.
    for (int32_t i = 0; i < count && i < IO_VIRTUAL_BUTTONS; ++i) {
        const std::string section = "IO_BUTTON_" + std::to_string(i);
        VirtualButton b;
        b.x = IniInt(ini, section, "X");
        b.y = IniInt(ini, section, "Y");
        b.w = IniInt(ini, section, "W");
        b.h = IniInt(ini, section, "H");
        b.u = IniInt(ini, section, "U");
        b.v = IniInt(ini, section, "V");
        b.right = b.x + b.w;
        b.bottom = b.y + b.h;
        const std::string* key = ini.FindKey(section, "KEY");
        b.key = key ? IO_KeyFromName(key->c_str()) : 0;
        const std::string* button = ini.FindKey(section, "BUTTON");
        // Only "MB_" names count here; other text gives 0 instead of a character code.
        b.button = button && StartsWith(button->c_str(), "MB_") ? ConstantByte(button->c_str()) : 0;
        b.flags = 1;
        Input.optionButtons.push_back(b);
    }
    Input.clickOnTap = IniInt(ini, "IPAD_OPTIONS", "CLICK_ON_TAP");
    // Before the slots are allocated the definitions just wait in Input.optionButtons, and
    // IO_PlaceOptionButtons has to be called once the slots exist.
    if (Input.slotsAllocated) IO_PlaceOptionButtons();
}

// Copies each definition into the first free slot and leaves taken slots alone. When slots run
// out, the remaining definitions are not placed.
void IO_PlaceOptionButtons() {
    for (const VirtualButton& b : Input.optionButtons) {
        const int32_t slot = IO_FindFreeVirtualButton();
        if (slot < 0) break;
        Input.slots[slot] = b;
        // The copy brought the definition's index along, so it is replaced by the slot the button
        // landed in.
        Input.slots[slot].index = static_cast<uint16_t>(slot);
    }
}

// Writes an 8-byte head (format, slot count), then 44 bytes for each slot, free ones included: two
// 16-bit words and ten 32-bit fields. The field order must match the list in
// IO_LoadVirtualButtons.
void IO_SaveVirtualButtons(std::vector<uint8_t>* out) {
    Put32(out, kSaveFormat);
    Put32(out, IO_VIRTUAL_BUTTONS);
    for (const VirtualButton& b : Input.slots) {
        Put16(out, b.flags);
        Put16(out, b.index);
        for (int32_t v : {b.x, b.y, b.right, b.bottom, b.w, b.h, b.u, b.v, b.key, b.button})
            Put32(out, v);
    }
}

bool IO_LoadVirtualButtons(const uint8_t* data, size_t length, size_t* used) {
    // Null data counts as an empty block, so the first read fails and the load is refused.
    Reader r{data, data ? length : 0};
    if (r.Get(4) != kSaveFormat || !r.ok) return false;
    const int32_t count = r.Get(4);
    // More slots than exist cannot be taken back.
    if (!r.ok || count < 0 || count > IO_VIRTUAL_BUTTONS) return false;
    // Slots are decoded into this local array first, so a block that ends early leaves Input.slots
    // untouched.
    VirtualButton slots[IO_VIRTUAL_BUTTONS];
    for (int32_t i = 0; i < count; ++i) {
        VirtualButton& b = slots[i];
        b.flags = static_cast<uint16_t>(r.Get(2));
        b.index = static_cast<uint16_t>(i);
        // The saved index is read only to step over it; the position in the block decides the
        // slot.
        r.Get(2);
        int32_t* fields[] = {&b.x, &b.y, &b.right, &b.bottom, &b.w, &b.h, &b.u, &b.v, &b.key,
                             &b.button};
        for (int32_t* f : fields) *f = r.Get(4);
    }
    if (!r.ok) return false;
    // A block with fewer slots than the table clears the rest: with a count of 10, slots 10 and up
    // become free.
    for (int32_t i = 0; i < IO_VIRTUAL_BUTTONS; ++i) {
        Input.slots[i] = i < count ? slots[i] : VirtualButton{};
        Input.slots[i].index = static_cast<uint16_t>(i);
    }
    // Tells the caller where the data after this block begins.
    if (used) *used = r.at;
    return true;
}
