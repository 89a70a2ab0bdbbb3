// Byte sink with deferred offsets (see byte_sink.h).
#include "tools/writer/byte_sink.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vtwriter {

// Appends values to one growing buffer and fills in file offsets at the end. Offset() and
// Relative() write a zero word and record a slot for it, while Place() and PlaceAt() give labels
// their positions, before or after the slots that use them. Resolve() must come last: it patches
// the slots, then runs the fixups, which can therefore rely on final positions. Calls that break
// the rules abort through WriterAbort, whereas a label still unplaced at Resolve() is reported to
// the caller as an error.
void WriterAbort(const std::string& message) {
    std::fprintf(stderr, "vtwriter: %s\n", message.c_str());
    std::abort();
}

namespace {

[[noreturn]] void Misuse(const char* what, const std::string& name) {
    WriterAbort(std::string(what) + ": " + name);
}

}  // namespace

ByteSink::ByteSink() {
    // Entry 0 is taken by the null label, so a label's id is its index in m_labels and the first
    // NewLabel() returns id 1.
    m_labels.push_back(LabelInfo{"<null>", true, 0});
}

void ByteSink::U8(uint8_t v) {
    m_data.push_back(v);
}

void ByteSink::U16(uint16_t v) {
    m_data.push_back(static_cast<uint8_t>(v));
    m_data.push_back(static_cast<uint8_t>(v >> 8));
}

void ByteSink::U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) m_data.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void ByteSink::U64(uint64_t v) {
    for (int i = 0; i < 8; ++i) m_data.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void ByteSink::F32(float v) {
    uint32_t bits;
    // Copies the bit pattern rather than converting the number: 1.0f becomes 0x3F800000 and is
    // stored as 00 00 80 3F.
    std::memcpy(&bits, &v, 4);
    U32(bits);
}

void ByteSink::F64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    U64(bits);
}

void ByteSink::Bytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    m_data.insert(m_data.end(), b, b + n);
}

void ByteSink::Zeros(size_t n) {
    m_data.resize(m_data.size() + n, 0);
}

// Alignment counts from the start of the buffer, not of the current chunk. With n = 4, size 5
// grows to 8 and size 8 stays; n must not be 0.
void ByteSink::Align(size_t n) {
    while (m_data.size() % n != 0) m_data.push_back(0);
}

void ByteSink::PatchU32(size_t pos, uint32_t v) {
    if (pos + 4 > m_data.size()) Misuse("patch outside the written bytes", std::to_string(pos));
    for (int i = 0; i < 4; ++i) m_data[pos + i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t ByteSink::ReadU32(size_t pos) const {
    if (pos + 4 > m_data.size()) Misuse("read outside the written bytes", std::to_string(pos));
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(m_data[pos + i]) << (8 * i);
    return v;
}

Label ByteSink::NewLabel(std::string name) {
    m_labels.push_back(LabelInfo{std::move(name), false, 0});
    return Label{static_cast<uint32_t>(m_labels.size() - 1)};
}

void ByteSink::Place(Label label) {
    PlaceAt(label, m_data.size());
}

void ByteSink::PlaceAt(Label label, size_t pos) {
    if (!label || label.id >= m_labels.size()) Misuse("placing an unknown label", "");
    LabelInfo& info = m_labels[label.id];
    // A second position would silently redirect slots already recorded for this label.
    if (info.placed) Misuse("label placed twice", info.name);
    info.placed = true;
    info.pos = pos;
}

bool ByteSink::IsPlaced(Label label) const {
    return Info(label).placed;
}

size_t ByteSink::PositionOf(Label label) const {
    const LabelInfo& info = Info(label);
    if (!info.placed) Misuse("position of a label not placed yet", info.name);
    return info.pos;
}

Label ByteSink::Here(std::string name) {
    Label l = NewLabel(std::move(name));
    Place(l);
    return l;
}

void ByteSink::Offset(Label label, uint32_t addend) {
    // The slot's position is taken before U32() appends the placeholder. The null label records no
    // slot, so its 0 stays and the addend is ignored.
    if (label) m_slots.push_back(Slot{m_data.size(), label, addend, false});
    U32(0);
}

void ByteSink::Relative(Label label, int32_t addend) {
    m_slots.push_back(Slot{m_data.size(), label, addend, true});
    U32(0);
}

void ByteSink::AddFixup(Fixup fixup) {
    m_fixups.push_back(std::move(fixup));
}

bool ByteSink::Resolve(std::string* error) {
    for (const Slot& s : m_slots) {
        const LabelInfo& info = Info(s.label);
        if (!info.placed) {
            if (error) *error = "offset to \"" + info.name + "\", which was never written";
            return false;
        }
        // Computed in 64 bits and cut to 32 when patched. A relative slot at 120 for a label at
        // 100 gives -20, stored as 0xFFFFFFEC.
        int64_t value = static_cast<int64_t>(info.pos) + s.addend;
        if (s.relative) value -= static_cast<int64_t>(s.pos);
        PatchU32(s.pos, static_cast<uint32_t>(value));
    }
    // The first failing fixup ends the run. A fixup must not call AddFixup(), since growing the
    // vector would invalidate this loop.
    for (Fixup& f : m_fixups) {
        if (!f(*this, error)) return false;
    }
    return true;
}

const ByteSink::LabelInfo& ByteSink::Info(Label label) const {
    if (label.id >= m_labels.size()) Misuse("unknown label", std::to_string(label.id));
    return m_labels[label.id];
}

}  // namespace vtwriter
