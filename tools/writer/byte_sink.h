// Byte sink of the data-file writer: a growable little-endian byte buffer with
// deferred file offsets. A Label names a position that may not be known yet;
// Offset(label) reserves a 32-bit slot that Resolve() fills once every label
// has been placed. The null Label writes 0, the file's "absent" offset.
// Positions are counted from the first byte of the file, as the reader counts
// them. No engine header is used: the writer shares no layout code with the
// reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vtwriter {

// A misuse of the writer (a broken description or a bug in a builder): prints
// "vtwriter: <message>" on standard error and aborts. Fixtures must never be
// written half-right.
[[noreturn]] void WriterAbort(const std::string& message);

// A position in the file, possibly placed later. id 0 is the null label.
struct Label {
    uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
};

class ByteSink {
public:
    ByteSink();

    size_t Size() const { return m_data.size(); }
    const std::vector<uint8_t>& Data() const { return m_data; }
    std::vector<uint8_t> Take() { return std::move(m_data); }

    void U8(uint8_t v);
    void U16(uint16_t v);
    void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
    void U32(uint32_t v);
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void U64(uint64_t v);
    void F32(float v);
    void F64(double v);
    void Bool32(bool v) { U32(v ? 1 : 0); }
    void Bytes(const void* p, size_t n);
    void Bytes(const std::vector<uint8_t>& v) { Bytes(v.data(), v.size()); }
    void Zeros(size_t n);
    // Pads with zero bytes until the size is a multiple of n (a power of two).
    void Align(size_t n);

    void PatchU32(size_t pos, uint32_t v);
    uint32_t ReadU32(size_t pos) const;

    // Labels. The name only serves error messages.
    Label NewLabel(std::string name);
    void Place(Label label);  // at the current end
    void PlaceAt(Label label, size_t pos);
    bool IsPlaced(Label label) const;
    size_t PositionOf(Label label) const;  // only for placed labels
    Label Here(std::string name);          // a new label placed at the current end

    // A 32-bit slot holding position(label) + addend, or 0 for the null label.
    void Offset(Label label, uint32_t addend = 0);
    // A 32-bit slot holding position(label) + addend - position of the slot.
    void Relative(Label label, int32_t addend = 0);

    // Work that needs final positions (occurrence chains, lengths between two
    // labels). Runs in order after every slot is filled; returns false with
    // *error set to refuse the file.
    using Fixup = std::function<bool(ByteSink&, std::string* error)>;
    void AddFixup(Fixup fixup);

    // Fills every slot and runs the fixups. False, with a message naming the
    // label, when a slot refers to a label that was never placed.
    bool Resolve(std::string* error);

private:
    struct LabelInfo {
        std::string name;
        bool placed = false;
        size_t pos = 0;
    };
    struct Slot {
        size_t pos;
        Label label;
        int64_t addend;
        bool relative;
    };

    const LabelInfo& Info(Label label) const;

    std::vector<uint8_t> m_data;
    std::vector<LabelInfo> m_labels;  // index 0 is the null label
    std::vector<Slot> m_slots;
    std::vector<Fixup> m_fixups;
};

}  // namespace vtwriter
