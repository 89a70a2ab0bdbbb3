// Maps: hashing, matching, iteration, copying, clearing and the text forms.
#include "engine/support/ds_map.h"

#include <cmath>
#include <cstring>

#include "engine/runtime/crc32.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/string_values.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_list.h"
#include "engine/support/ds_storage.h"
#include "engine/support/ds_text.h"
#include "engine/support/ds_values.h"

namespace {

constexpr int32_t kMaxBuckets = 1 << 24;

bool IsNumberKind(uint32_t kind) {
    return kind == VALUE_REAL || kind == VALUE_BOOL || kind == VALUE_INT32 || kind == VALUE_INT64;
}

// The double a key of a kind that hashes as a number hashes as.
double KeyNumber(const RValue* key) {
    switch (key->Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            return key->val;
        case VALUE_INT32:
            return key->v32;
        case VALUE_INT64:
            return static_cast<double>(key->v64);
        default:
            return 0.0;  // null and iterator keys have no number: 0
    }
}

uint64_t KeyNumberBits(const RValue* key) {
    const double d = KeyNumber(key);
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

// Two numbers are one key only as the same double: numbers within the ds
// precision, or an int64 and the real it truncates to, that share a CRC are
// two keys, as those that do not share one are.
bool SameNumber(const RValue* stored, const RValue* key) {
    if (!IsNumberKind(stored->Kind()) || !IsNumberKind(key->Kind())) return true;
    return KeyNumberBits(stored) == KeyNumberBits(key);
}

// CompareValues (stored, key) == 0, with the common pairs decided here: two
// reals by the tolerance, two texts of one record or of equal bytes (equal
// bytes up to equal lengths are equal texts; texts that differ only after a
// zero byte are left to CompareValues).
inline bool KeysMatch(const RValue* stored, const RValue* key, double epsilon) {
    const uint32_t a = stored->Kind();
    const uint32_t b = key->Kind();
    if (a == VALUE_REAL && b == VALUE_REAL) return !(std::fabs(stored->val - key->val) > epsilon);
    if (a == VALUE_STRING && b == VALUE_STRING && stored->pString && key->pString) {
        const RefString* x = stored->pString;
        const RefString* y = key->pString;
        if (x == y) return true;
        if (x->m_Length == y->m_Length && x->m_Length > 0 && x->m_Text && y->m_Text &&
            std::memcmp(x->m_Text, y->m_Text, static_cast<size_t>(x->m_Length)) == 0)
            return true;
    }
    return CompareValues(stored, key, epsilon) == 0;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;  // the older form knows upper-case digits only
}

bool EndsField(char c) {
    return c == '\0' || c == ',' || c == ':';
}

// A string field: hexadecimal pairs of text bytes (an odd last digit is
// ignored). Returns the position after the field.
const char* ReadTextField(const char* p, RValue* out) {
    std::string bytes;
    while (!EndsField(p[0]) && !EndsField(p[1])) {
        bytes.push_back(static_cast<char>(HexDigit(p[0]) * 16 + HexDigit(p[1])));
        p += 2;
    }
    if (!EndsField(p[0])) ++p;
    SetStringValue(out, bytes.c_str());
    return p;
}

// A real field: up to 16 digits of the double's bytes, most significant
// first; missing digits are zeros at the low end.
const char* ReadRealField(const char* p, RValue* out) {
    uint64_t bits = 0;
    int digits = 0;
    for (; !EndsField(*p); ++p) {
        if (digits < 16) {
            bits |= static_cast<uint64_t>(HexDigit(*p)) << (60 - 4 * digits);
            ++digits;
        }
    }
    double d;
    std::memcpy(&d, &bits, sizeof d);
    *out = RValue::Real(d);
    return p;
}

}  // namespace

CDS_Map::CDS_Map(int32_t buckets) {
    int32_t n = 1;
    if (buckets < 1) buckets = kDefaultBuckets;
    while (n < buckets && n < kMaxBuckets) n <<= 1;
    m_buckets = static_cast<Bucket*>(
        MemoryManager::Alloc(sizeof(Bucket) * static_cast<size_t>(n), __FILE__, __LINE__, true));
    m_mask = m_buckets ? n - 1 : -1;
}

CDS_Map::~CDS_Map() {
    Clear();
    MemoryManager::Free(m_buckets);
}

DsMapNode* CDS_Map::NewNode(const RValue* key, uint32_t indexHash) {
    DsMapNode* node = m_nodes.Take();
    if (node) {
        node->hash = HashKey(key);
        node->indexHash = indexHash;
    }
    return node;
}

void CDS_Map::FreeNode(DsMapNode* node) {
    node->key.ReleaseAndClear();
    node->value.ReleaseAndClear();
    m_nodes.Give(node);
}

uint32_t CDS_Map::HashOtherKey(const RValue* key) {
    switch (key->Kind()) {
        case VALUE_STRING:
            return Crc32String(key->pString ? key->pString->m_Text : nullptr);
        case VALUE_UNDEFINED:
        case VALUE_UNSET:
            return 0;
        case VALUE_ARRAY:
        case VALUE_PTR:
        case VALUE_VEC3:
        case VALUE_OBJECT:
        case VALUE_VEC4:
        case VALUE_VEC44:
        case VALUE_ACCESSOR:
            return Crc32Eight(&key->v64);
        default: {
            const double d = KeyNumber(key);
            return Crc32Eight(&d);
        }
    }
}

uint32_t CDS_Map::IndexHashOf(const RValue* key) const {
    switch (key->Kind()) {
        case VALUE_STRING: {
            const char* text = key->pString && key->pString->m_Text ? key->pString->m_Text : "";
            return m_index.HashText(text, std::strlen(text));
        }
        case VALUE_UNDEFINED:
        case VALUE_UNSET:
            return m_index.HashPayload(0);
        case VALUE_ARRAY:
        case VALUE_PTR:
        case VALUE_VEC3:
        case VALUE_OBJECT:
        case VALUE_VEC4:
        case VALUE_VEC44:
        case VALUE_ACCESSOR:
            return m_index.HashPayload(static_cast<uint64_t>(key->v64));
        default:
            return m_index.HashBits(KeyNumberBits(key));
    }
}

CDS_Map::Found CDS_Map::FindFrom(const RValue* key, uint32_t hash) const {
    // A text value without a record is matched by the full rule only.
    if (key->Kind() != VALUE_STRING || !key->pString) return FindFrom(key, hash, nullptr, 0);
    const char* text = key->pString->Text();
    return FindFrom(key, hash, text, std::strlen(text));
}

CDS_Map::Found CDS_Map::FindText(const RValue* key, uint32_t* hash) const {
    if (!key->pString) return FindFrom(key, *hash = IndexHashOf(key), nullptr, 0);
    // A text key hashes over its bytes before the first zero byte; that
    // count also tells the slots' copies apart.
    const char* text = key->pString->Text();
    const size_t count = std::strlen(text);
    *hash = m_index.HashText(text, count);
    return FindFrom(key, *hash, text, count);
}

// Out of line, so that a caller that inlines Lookup keeps no hash in memory.
CDS_Map::Found CDS_Map::FindText(const RValue* key) const {
    uint32_t hash;
    return FindText(key, &hash);
}

CDS_Map::Found CDS_Map::FindFrom(const RValue* key, uint32_t hash, const char* text,
                                 size_t count) const {
    const bool real = key->Kind() == VALUE_REAL;
    uint64_t bits = 0;
    if (real) std::memcpy(&bits, &key->val, sizeof bits);
    // A real key with the very bits of the first node's real key matches it
    // (equal reals are within any tolerance, and a NaN matches its own bits
    // as KeysMatch does); a text with the bytes the slot keeps, up to the
    // zero byte, matches as CompareValues matches texts. Either key has the
    // slot's stored hash, and the slot gives the node and its value without
    // the node being read.
    const auto keeps = [&](int64_t i) {
        if (real) return m_index.KeepsReal(i, bits);
        return text && m_index.KeepsText(i, text, count);
    };
    // The home is tried first, so that a text's bytes are reached without
    // waiting for the probe's group of tags to be worked out.
    if (const int64_t home = m_index.TaggedHome(hash, real); home >= 0 && keeps(home))
        return {m_index.SlotAt(home), nullptr};
    DsMapIndex::Probe probe(m_index, hash);
    for (int64_t i = probe.First(); i >= 0; i = probe.Next()) {
        if (keeps(i)) return {m_index.SlotAt(i), nullptr};
        // A slot that keeps a real key has that real's index hash: one of
        // another hash is passed without its node being read.
        if (m_index.KeepsRealOfAnotherHash(i, hash)) continue;
        DsMapNode* first = m_index.NodeAt(i);
        if (first->indexHash != hash) continue;
        const double epsilon = Ds.precision;
        for (DsMapNode* n = first; n; n = DsMapIndex::Following(first, n))
            if (KeysMatch(&n->key, key, epsilon) && SameNumber(&n->key, key)) return {nullptr, n};
        return {nullptr, nullptr};
    }
    return {nullptr, nullptr};
}

bool CDS_Map::Append(DsMapNode* node) {
    if (!m_index.Insert(node)) return false;
    Bucket& b = m_buckets[node->hash & static_cast<uint32_t>(m_mask)];
    node->next = nullptr;
    node->prev = b.tail;
    if (b.tail)
        b.tail->next = node;
    else
        b.head = node;
    b.tail = node;
    ++m_count;
    return true;
}

void CDS_Map::Unlink(DsMapNode* node) {
    m_index.Remove(node);
    Bucket& b = m_buckets[node->hash & static_cast<uint32_t>(m_mask)];
    if (node->prev)
        node->prev->next = node->next;
    else
        b.head = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        b.tail = node->prev;
    --m_count;
}

bool CDS_Map::Add(const RValue* key, const RValue* value) {
    if (m_mask < 0) return false;
    uint32_t hash;
    const Found found =
        key->Kind() == VALUE_STRING ? FindText(key, &hash) : FindFrom(key, hash = IndexHashOf(key));
    if (found.kept || found.node) return false;
    DsMapNode* node = NewNode(key, hash);
    if (!node) return false;
    node->key = *key;
    node->value = *value;
    if (Append(node)) return true;
    FreeNode(node);
    return false;
}

void CDS_Map::AppendMoved(RValue* key, RValue* value) {
    DsMapNode* node = m_mask < 0 ? nullptr : NewNode(key);
    if (!node) {
        key->ReleaseAndClear();
        value->ReleaseAndClear();
        return;
    }
    DsMoveSlot(&node->key, key);
    DsMoveSlot(&node->value, value);
    if (!Append(node)) FreeNode(node);
}

void CDS_Map::Set(const RValue* key, const RValue* value, RValue* out) {
    DsMapNode* node = Own(Find(key));
    if (!node) {
        if (out) *out = *value;
        Add(key, value);
        return;
    }
    if (out) *out = node->value;
    node->key = *key;
    node->value = *value;
    m_index.Refresh(node);
}

bool CDS_Map::Replace(const RValue* key, const RValue* value) {
    DsMapNode* node = Own(Find(key));
    if (!node) {
        Add(key, value);
        return false;
    }
    node->value = *value;
    m_index.Refresh(node);
    return true;
}

bool CDS_Map::Delete(const RValue* key) {
    DsMapNode* node = Own(Find(key));
    if (!node) return false;
    Unlink(node);
    FreeNode(node);
    // The last entry gone: hand the node chunks back.
    if (m_count == 0) FreeNodes();
    return true;
}

void CDS_Map::SetValue(const DsMapNode* node, const RValue& value) {
    Own(node)->value = value;
    m_index.Refresh(node);
}

const DsMapNode* CDS_Map::First() const {
    for (int32_t b = 0; b <= m_mask; ++b)
        if (m_buckets[b].head) return m_buckets[b].head;
    return nullptr;
}

const DsMapNode* CDS_Map::Last() const {
    for (int32_t b = m_mask; b >= 0; --b)
        if (m_buckets[b].tail) return m_buckets[b].tail;
    return nullptr;
}

const DsMapNode* CDS_Map::Next(const DsMapNode* node) const {
    if (node->next) return node->next;
    for (auto b = static_cast<int32_t>(node->hash & static_cast<uint32_t>(m_mask)) + 1; b <= m_mask;
         ++b)
        if (m_buckets[b].head) return m_buckets[b].head;
    return nullptr;
}

const DsMapNode* CDS_Map::Previous(const DsMapNode* node) const {
    if (node->prev) return node->prev;
    for (auto b = static_cast<int32_t>(node->hash & static_cast<uint32_t>(m_mask)) - 1; b >= 0; --b)
        if (m_buckets[b].tail) return m_buckets[b].tail;
    return nullptr;
}

// Only numbers can equal a key of another hash (a tolerance, or int64
// truncation); every other key can only equal a key of its own stored hash
// (texts by their bytes, pointers and arrays by their address, undefined
// only undefined), so the lookup finds the same first match a walk would.
const DsMapNode* CDS_Map::FindNext(const RValue* key) const {
    const double epsilon = Ds.precision;
    if (!IsNumberKind(key->Kind())) {
        const DsMapNode* n = NodeFrom(key, IndexHashOf(key));
        return n ? Next(n) : nullptr;
    }
    for (const DsMapNode* n = First(); n; n = Next(n))
        if (CompareValues(key, &n->key, epsilon) == 0) return Next(n);
    return nullptr;
}

const DsMapNode* CDS_Map::FindPrevious(const RValue* key) const {
    const double epsilon = Ds.precision;
    if (!IsNumberKind(key->Kind())) {
        const DsMapNode* n = NodeFrom(key, IndexHashOf(key));
        return n ? Previous(n) : nullptr;
    }
    for (const DsMapNode* n = First(); n; n = Next(n))
        if (CompareValues(key, &n->key, epsilon) == 0) return Previous(n);
    return nullptr;
}

void CDS_Map::FreeNodes() {
    // Node memory in address order, not the buckets' scattered order: every
    // node taken is released, given-back ones holding nothing.
    m_nodes.ForEachTaken([](DsMapNode* n) {
        n->key.ReleaseAndClear();
        n->value.ReleaseAndClear();
    });
    // An empty map's buckets are already empty (Unlink keeps them so).
    if (m_count > 0)
        std::memset(static_cast<void*>(m_buckets), 0,
                    sizeof(Bucket) * (static_cast<size_t>(m_mask) + 1));
    m_index.Reset();
    m_nodes.Reset();
    m_count = 0;
}

void CDS_Map::Copy(const CDS_Map* source) {
    if (source == this || m_mask < 0) return;
    FreeNodes();
    if (!source) return;
    for (const DsMapNode* n = source->First(); n; n = source->Next(n)) {
        DsMapNode* node = NewNode(&n->key);
        if (!node) return;
        node->key = n->key;
        node->value = n->value;
        if (!Append(node)) {
            FreeNode(node);
            return;
        }
    }
}

void CDS_Map::Clear() {
    DsLock lock;
    if (m_clearing) return;
    m_clearing = true;
    // Marked values are destroyed in iteration order; a map holding none
    // (found by a walk in address order) skips that walk.
    bool marked = false;
    m_nodes.ForEachTaken([&marked](const DsMapNode* n) {
        marked |= (n->value.kind & DS_MARKS) != 0;
    });
    if (marked) {
        // Every node is freed below, so the index's copies go with them.
        for (DsMapNode* n = Own(First()); n; n = Own(Next(n))) {
            if (n->value.kind & DS_MARKS) DsDestroyMarked(&n->value);
            DsStripMarks(&n->value);
        }
    }
    FreeNodes();
    m_clearing = false;
}

void CDS_Map::SwapEntries(CDS_Map& other) {
    std::swap(m_buckets, other.m_buckets);
    std::swap(m_mask, other.m_mask);
    std::swap(m_count, other.m_count);
    m_index.Swap(other.m_index);
    m_nodes.Swap(other.m_nodes);
}

char* CDS_Map::Write() const {
    DsTextWriter out(402);
    out.Int(m_count);
    for (const DsMapNode* n = First(); n; n = Next(n)) {
        out.Value(&n->key);
        out.Value(&n->value);
    }
    return out.Finish();
}

// The older form: entries "F:key:value" joined by ','; flag digit F bit 0
// says the key is text, bit 1 the value; texts are hexadecimal bytes, reals
// the double's bytes most significant first. Entries are appended without a
// duplicate check.
bool CDS_Map::ReadOlderForm(const char* text) {
    const char* p = text;
    while (*p) {
        const int flag = *p++ - '0';
        if (*p) ++p;  // the ':' after the flag
        RValue key, value;
        p = (flag & 1) ? ReadTextField(p, &key) : ReadRealField(p, &key);
        if (*p) ++p;
        p = (flag & 2) ? ReadTextField(p, &value) : ReadRealField(p, &value);
        AppendMoved(&key, &value);
        if (!*p) break;
        ++p;
    }
    return true;
}

bool CDS_Map::Read(const char* text, std::string* why) {
    auto refuse = [why](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    // No text, one character, or another structure's identifier: the map is
    // left empty, as its contents are replaced by what the text holds.
    auto empty = [this]() {
        DsLock lock;
        Clear();
        return false;
    };
    if (!text || !text[0] || !text[1]) return empty();
    CDS_Map read(m_mask + 1);
    if (read.m_mask < 0) return refuse("no memory for the map");
    if (text[1] == ':') {
        read.ReadOlderForm(text);
    } else {
        DsTextReader in(text);
        int32_t id = 0;
        int32_t count = 0;
        if (!in.Id(&id)) return refuse(in.Error());
        if (id != 401 && id != 402) return empty();
        if (!in.Count(&count, 8, "map count")) return refuse(in.Error());
        for (int32_t i = 0; i < count; ++i) {
            RValue key, value;
            if (!in.Value(&key, DsGeneration::Current) || !in.Value(&value, DsGeneration::Current))
                return refuse(in.Error());
            // A repeated key keeps its first value.
            if (!read.NodeFrom(&key, read.IndexHashOf(&key))) read.AppendMoved(&key, &value);
        }
    }
    DsLock lock;
    Clear();
    SwapEntries(read);
    return true;
}

void CDS_Map::MarkValues(void (*mark)(const RValue*, uint32_t*, int32_t), uint32_t* bitmap,
                         int32_t bitCount) const {
    for (const DsMapNode* n = First(); n; n = Next(n)) {
        mark(&n->key, bitmap, bitCount);
        mark(&n->value, bitmap, bitCount);
    }
}
