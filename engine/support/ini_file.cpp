#include "engine/support/ini_file.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/runtime/memory_manager.h"
#include "engine/support/file_paths.h"
#include "engine/support/save_area.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The offset of the first byte at or after pos that is one of the stops, or
// length. Eight bytes at a time: a byte equal to a stop is a zero byte of
// (word XOR stop in every byte), and (x - 0x01..) & ~x & 0x80.. marks the
// lowest zero byte of x exactly (bytes above it may be marked falsely, and
// only the lowest mark is used).
template <size_t N>
size_t FindFirstOf(const char* text, size_t pos, size_t length, const char (&stops)[N]) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHighs = 0x8080808080808080ull;
    for (; pos + 8 <= length; pos += 8) {
        uint64_t word;
        std::memcpy(&word, text + pos, 8);
        uint64_t marks = 0;
        for (char stop : stops) {
            const uint64_t x = word ^ (kOnes * static_cast<uint8_t>(stop));
            marks |= (x - kOnes) & ~x & kHighs;
        }
        if (marks) return pos + static_cast<size_t>(std::countr_zero(marks) >> 3);
    }
    for (; pos < length; ++pos)
        for (char stop : stops)
            if (text[pos] == stop) return pos;
    return length;
}

size_t LineEnd(const char* text, size_t pos, size_t length) {
    const char stops[] = {'\r', '\n'};
    return FindFirstOf(text, pos, length, stops);
}

struct Cursor {
    const char* text;
    size_t length;
    size_t pos = 0;

    bool AtEnd() const { return pos >= length; }
    char Peek() const { return text[pos]; }

    // Steps over blanks and comments together. True when a line ended on the
    // way: a line feed or a comment was stepped over (a lone carriage return
    // does not end a line).
    bool Skip() {
        bool ended = false;
        while (pos < length) {
            const char c = text[pos];
            if (c == ';' || c == '#') {
                pos = LineEnd(text, pos, length);
                ended = true;
            } else if (IsBlank(c)) {
                ended = ended || c == '\n';
                ++pos;
            } else {
                break;
            }
        }
        return ended;
    }
    // The offset of the next c at or after the position, or length.
    size_t Find(char c) const {
        const void* at = std::memchr(text + pos, c, length - pos);
        return at ? static_cast<size_t>(static_cast<const char*>(at) - text) : length;
    }
};

// Reads one "name = value" at the cursor; false when none is there (at the
// end, at a section header, or a key with nothing after '=' on its line).
bool ParseKey(Cursor& c, std::string_view* name, std::string_view* value) {
    c.Skip();
    if (c.AtEnd() || c.Peek() == '[') return false;
    // Usually a few bytes on: the inline scan beats a library call here.
    const char equalsSign[] = {'='};
    const size_t equals = FindFirstOf(c.text, c.pos, c.length, equalsSign);
    if (equals == c.length) {
        c.pos = c.length;
        return false;
    }
    size_t nameEnd = equals;
    while (nameEnd > c.pos && (IsBlank(c.text[nameEnd - 1]) || c.text[nameEnd - 1] == ';' ||
                               c.text[nameEnd - 1] == '#'))
        --nameEnd;
    *name = std::string_view(c.text + c.pos, nameEnd - c.pos);
    c.pos = equals + 1;
    if (c.Skip()) return false;
    *value = std::string_view();
    if (c.AtEnd()) return true;
    const char quote = c.Peek();
    if (quote == '"' || quote == '\'') {
        const char stops[] = {quote, '\r', '\n'};
        const size_t end = FindFirstOf(c.text, c.pos + 1, c.length, stops);
        *value = std::string_view(c.text + c.pos + 1, end - c.pos - 1);
        c.pos = end;
        // After the closing quote the rest of the line is ignored.
        if (end < c.length && c.text[end] == quote) c.pos = LineEnd(c.text, end, c.length);
        return true;
    }
    const char stops[] = {'\r', '\n', ';', '#'};
    const size_t end = FindFirstOf(c.text, c.pos, c.length, stops);
    size_t trimmed = end;
    while (trimmed > c.pos && (c.text[trimmed - 1] == ' ' || c.text[trimmed - 1] == '\t'))
        --trimmed;
    *value = std::string_view(c.text + c.pos, trimmed - c.pos);
    c.pos = end;
    return true;
}

// Names are short and those of one section often differ only in their
// last byte ("11", "12", ...): both ends are compared inline before the rest.
bool SameName(std::string_view a, std::string_view b) {
    const size_t n = a.size();
    if (n != b.size()) return false;
    if (n == 0) return true;
    if (a[0] != b[0] || a[n - 1] != b[n - 1]) return false;
    return n <= 2 || std::memcmp(a.data() + 1, b.data() + 1, n - 2) == 0;
}

}  // namespace

void IniFile::FreeText::operator()(char* text) const {
    MemoryManager::Free(text);
}

// Tables above this many keys go back to the system when closed.
constexpr size_t kMostSpareKeys = 1 << 18;

std::vector<IniFile::Key>& IniFile::SpareKeys() {
    // Never destroyed: a document may still close while statics are torn down.
    static auto* spare = new std::vector<Key>();
    return *spare;
}

IniFile::~IniFile() {
    Reset();
}

void IniFile::Reset() {
    std::vector<Key>& spare = SpareKeys();
    if (m_parsed.capacity() > spare.capacity() && m_parsed.capacity() <= kMostSpareKeys)
        spare.swap(m_parsed);
    m_parsed.clear();
    m_sections.clear();
    m_deadSections = 0;
    m_sectionIndex.clear();
    m_hiddenSections.clear();
    m_sectionsIndexed = false;
    m_written.clear();
    m_text.reset();
    m_dirty = false;
}

void IniFile::Parse(size_t length) {
    const char* text = m_text.get();
    if (!text) return;
    Cursor c{text, length};
    if (length >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) c.pos = 3;
    m_parsed.swap(SpareKeys());
    m_parsed.clear();
    std::string_view name, value;
    for (;;) {
        c.Skip();
        c.pos = c.Find('[');
        if (c.AtEnd()) return;
        ++c.pos;
        const size_t close = c.Find(']');
        if (close == c.length) return;
        Section& section = m_sections.emplace_back();
        section.name = std::string_view(text + c.pos, close - c.pos);
        section.first = static_cast<uint32_t>(m_parsed.size());
        c.pos = close + 1;
        while (!c.AtEnd()) {
            if (ParseKey(c, &name, &value)) {
                m_parsed.push_back({name, value});
                ++section.count;
            } else if (!c.AtEnd() && c.Peek() == '[') {
                break;
            }
        }
        if (c.AtEnd()) return;
    }
}

bool IniFile::Open(const char* fileName) {
    m_path = fileName ? fileName : "";
    Reset();
    int64_t length = 0;
    void* file = ReadSaveOrBundleFile(fileName, &length);
    if (!file) return false;
    m_text.reset(static_cast<char*>(file));
    Parse(static_cast<size_t>(length));
    return true;
}

void IniFile::ParseText(const char* text, size_t length) {
    m_path.clear();
    Reset();
    if (!text || length == 0) return;
    m_text.reset(static_cast<char*>(MemoryManager::Alloc(length, __FILE__, __LINE__, false)));
    if (!m_text) return;
    std::memcpy(m_text.get(), text, length);
    Parse(length);
}

// Sections of up to this many keys are scanned: there the scan of short
// names costs less than hashing the name (12-25 ns against 21-35 ns a read
// in a section of 10, in the INI benchmark). The same holds for sections.
constexpr size_t kScannedKeys = 16;

void IniFile::BuildSectionIndex() const {
    m_sectionIndex.clear();
    m_sectionIndex.reserve(m_sections.size());
    m_hiddenSections.assign(m_sections.size(), kNone);
    for (size_t i = 0; i < m_sections.size(); ++i) {
        const std::string_view name = m_sections[i].name;
        if (!name.data()) continue;  // a deleted section
        const auto [at, fresh] = m_sectionIndex.try_emplace(name, static_cast<uint32_t>(i));
        if (!fresh) {
            m_hiddenSections[i] = at->second;
            at->second = static_cast<uint32_t>(i);
        }
    }
    m_sectionsIndexed = true;
}

const IniFile::Section* IniFile::FindSection(const char* name) const {
    if (!name) return nullptr;
    const std::string_view wanted(name);
    if (m_sections.size() > kScannedKeys) {
        if (!m_sectionsIndexed) BuildSectionIndex();
        const auto at = m_sectionIndex.find(wanted);
        return at == m_sectionIndex.end() ? nullptr : &m_sections[at->second];
    }
    for (auto s = m_sections.rbegin(); s != m_sections.rend(); ++s)
        if (s->name.data() && SameName(s->name, wanted)) return &*s;
    return nullptr;
}

IniFile::Section* IniFile::FindSection(const char* name) {
    return const_cast<Section*>(static_cast<const IniFile*>(this)->FindSection(name));
}

IniFile::Key* IniFile::KeyAt(Section& section, uint32_t ref) const {
    if (ref < section.count) return const_cast<Key*>(m_parsed.data()) + section.first + ref;
    return &section.added[ref - section.count];
}

uint32_t IniFile::RefOf(const Section& section, const Key* key) const {
    if (key >= section.added.data() && key < section.added.data() + section.added.size())
        return section.count + static_cast<uint32_t>(key - section.added.data());
    return static_cast<uint32_t>(key - (m_parsed.data() + section.first));
}

void IniFile::BuildIndex(Section& section) const {
    section.keys = std::make_unique<KeyIndex>();
    KeyIndex& keys = *section.keys;
    keys.index.reserve(section.count + section.added.size());
    keys.hidden.assign(section.count + section.added.size(), kNone);
    // Oldest first, so that a newer key of a name takes its entry.
    auto enter = [&keys](const Key& k, uint32_t ref) {
        if (!k.name.data()) return;  // a deleted key
        const auto [at, fresh] = keys.index.try_emplace(k.name, ref);
        if (!fresh) {
            keys.hidden[ref] = at->second;
            at->second = ref;
        }
    };
    for (uint32_t i = 0; i < section.count; ++i) enter(m_parsed[section.first + i], i);
    for (size_t j = 0; j < section.added.size(); ++j)
        enter(section.added[j], section.count + static_cast<uint32_t>(j));
}

IniFile::Key* IniFile::FindKey(Section& section, const char* name) const {
    if (!name) return nullptr;
    const std::string_view wanted(name);
    if (section.count + section.added.size() > kScannedKeys) {
        if (!section.keys) BuildIndex(section);
        const auto& index = section.keys->index;
        const auto at = index.find(wanted);
        return at == index.end() ? nullptr : KeyAt(section, at->second);
    }
    for (auto k = section.added.rbegin(); k != section.added.rend(); ++k)
        if (k->name.data() && SameName(k->name, wanted)) return &*k;
    Key* parsed = const_cast<Key*>(m_parsed.data()) + section.first;
    for (uint32_t i = section.count; i-- > 0;)
        if (parsed[i].name.data() && SameName(parsed[i].name, wanted)) return &parsed[i];
    return nullptr;
}

void IniFile::Keep(std::string_view* a, std::string_view* b) {
    auto block = std::make_unique<char[]>(a->size() + b->size() + 1);
    // An empty view may have no bytes at all (a null pointer).
    if (!a->empty()) std::memcpy(block.get(), a->data(), a->size());
    if (!b->empty()) std::memcpy(block.get() + a->size(), b->data(), b->size());
    *a = std::string_view(block.get(), a->size());
    *b = std::string_view(block.get() + a->size(), b->size());
    m_written.emplace(block.get(), std::move(block));
}

void IniFile::Forget(std::string_view name) {
    if (!m_written.empty()) m_written.erase(name.data());
}

const std::string_view* IniFile::ReadString(const char* section, const char* key) const {
    const Section* s = FindSection(section);
    const Key* k = s ? FindKey(*const_cast<Section*>(s), key) : nullptr;
    return k ? &k->value : nullptr;
}

int32_t IniFile::ReadInt(const char* section, const char* key, int32_t fallback) const {
    const std::string_view* v = ReadString(section, key);
    return v ? std::atoi(std::string(*v).c_str()) : fallback;
}

bool IniFile::KeyExists(const char* section, const char* key) const {
    return ReadString(section, key) != nullptr;
}

bool IniFile::SectionExists(const char* section) const {
    return FindSection(section) != nullptr;
}

bool IniFile::WriteString(const char* section, const char* key, const char* value) {
    m_dirty = true;
    if (section && std::strcmp(section, "SYSTEM_COMMAND") == 0) {
        if (key && value && std::strcmp(key, "INI_FILE_FLUSH") == 0 &&
            std::strcmp(value, "NOW") == 0)
            GetText();
        return true;
    }
    if (!section || !key) return false;
    Section* s = FindSection(section);
    if (!s) {
        s = &m_sections.emplace_back();
        s->name = section;
        std::string_view none;
        Keep(&s->name, &none);
        if (m_sectionsIndexed) {
            m_sectionIndex.emplace(s->name, static_cast<uint32_t>(m_sections.size() - 1));
            m_hiddenSections.push_back(kNone);
        }
    }
    if (Key* k = FindKey(*s, key)) {
        const std::string_view old = k->name;
        k->value = value ? value : "";
        Keep(&k->name, &k->value);
        // The entry's name moves to the new block before the old one goes.
        if (s->keys) {
            auto entry = s->keys->index.extract(old);
            if (!entry.empty()) {
                entry.key() = k->name;
                s->keys->index.insert(std::move(entry));
            }
        }
        Forget(old);
    } else {
        Key& added = s->added.emplace_back(Key{key, value ? value : ""});
        Keep(&added.name, &added.value);
        if (s->keys) {
            s->keys->index.emplace(added.name,
                                   s->count + static_cast<uint32_t>(s->added.size() - 1));
            s->keys->hidden.push_back(kNone);
        }
    }
    return true;
}

bool IniFile::DeleteKey(const char* section, const char* key) {
    Section* s = FindSection(section);
    Key* k = s ? FindKey(*s, key) : nullptr;
    if (!k) return false;
    const uint32_t ref = RefOf(*s, k);
    if (s->keys) {
        // The key found is its name's newest: the older key it hid, if any,
        // takes the name's entry, before this key's bytes go.
        auto entry = s->keys->index.extract(k->name);
        const uint32_t older = s->keys->hidden[ref];
        if (!entry.empty() && older != kNone) {
            entry.key() = KeyAt(*s, older)->name;
            entry.mapped() = older;
            s->keys->index.insert(std::move(entry));
        }
    }
    Forget(k->name);
    *k = Key{};  // the key leaves its place empty
    if (ref >= s->count && ++s->deadAdded > kScannedKeys && s->deadAdded * 2 > s->added.size())
        Gather(*s);
    m_dirty = true;
    return true;
}

void IniFile::Gather(Section& section) {
    std::erase_if(section.added, [](const Key& k) { return !k.name.data(); });
    section.deadAdded = 0;
    section.keys.reset();
}

bool IniFile::DeleteSection(const char* section) {
    Section* s = FindSection(section);
    if (!s) return false;
    const auto at = static_cast<uint32_t>(s - m_sections.data());
    if (m_sectionsIndexed) {
        // As a key's delete: the older section of the name it hid comes back.
        auto entry = m_sectionIndex.extract(s->name);
        const uint32_t older = m_hiddenSections[at];
        if (!entry.empty() && older != kNone) {
            entry.key() = m_sections[older].name;
            entry.mapped() = older;
            m_sectionIndex.insert(std::move(entry));
        }
    }
    for (const Key& k : s->added) Forget(k.name);
    for (uint32_t i = 0; i < s->count; ++i) Forget(m_parsed[s->first + i].name);
    Forget(s->name);
    *s = Section{};
    ++m_deadSections;
    if (m_deadSections > kScannedKeys && m_deadSections * 2 > m_sections.size()) {
        std::erase_if(m_sections, [](const Section& x) { return !x.name.data(); });
        m_deadSections = 0;
        m_sectionIndex.clear();
        m_hiddenSections.clear();
        m_sectionsIndexed = false;
    }
    m_dirty = true;
    return true;
}

std::string IniFile::GetText() {
    // Calls f for the section's keys, newest first.
    auto forKeys = [this](const Section& s, auto&& f) {
        for (auto k = s.added.rbegin(); k != s.added.rend(); ++k)
            if (k->name.data()) f(*k);
        for (uint32_t i = s.count; i-- > 0;)
            if (const Key& k = m_parsed[s.first + i]; k.name.data()) f(k);
    };
    size_t length = 0;
    for (const Section& s : m_sections) {
        if (!s.name.data()) continue;
        length += s.name.size() + 4;
        forKeys(s, [&length](const Key& k) { length += k.name.size() + k.value.size() + 5; });
    }
    std::string text;
    text.reserve(length);
    for (auto s = m_sections.rbegin(); s != m_sections.rend(); ++s) {
        if (!s->name.data()) continue;
        text += '[';
        text += s->name;
        text += "]\r\n";
        forKeys(*s, [&text](const Key& k) {
            text += k.name;
            text += "=\"";
            text += k.value;
            text += "\"\r\n";
        });
    }
    // A write that fails (a full disk) keeps the changes marked unsaved, so
    // a later flush or close tries again.
    if (m_dirty && !m_path.empty())
        m_dirty = !WriteSaveFile(m_path.c_str(), text.data(), text.size());
    else
        m_dirty = false;
    return text;
}
