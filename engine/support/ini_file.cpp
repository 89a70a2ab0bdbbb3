#include "engine/support/ini_file.h"

#include <cstdlib>
#include <cstring>

#include "engine/runtime/memory_manager.h"
#include "engine/support/file_paths.h"
#include "engine/support/save_area.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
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
                while (pos < length && !IsLineEnd(text[pos])) ++pos;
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
bool ParseKey(Cursor& c, std::string* name, std::string* value) {
    c.Skip();
    if (c.AtEnd() || c.Peek() == '[') return false;
    const size_t equals = c.Find('=');
    if (equals == c.length) {
        c.pos = c.length;
        return false;
    }
    size_t nameEnd = equals;
    while (nameEnd > c.pos && (IsBlank(c.text[nameEnd - 1]) || c.text[nameEnd - 1] == ';' ||
                               c.text[nameEnd - 1] == '#'))
        --nameEnd;
    name->assign(c.text + c.pos, nameEnd - c.pos);
    c.pos = equals + 1;
    if (c.Skip()) return false;
    value->clear();
    if (c.AtEnd()) return true;
    const char quote = c.Peek();
    if (quote == '"' || quote == '\'') {
        size_t end = c.pos + 1;
        while (end < c.length && c.text[end] != quote && !IsLineEnd(c.text[end])) ++end;
        value->assign(c.text + c.pos + 1, end - c.pos - 1);
        c.pos = end;
        // After the closing quote the rest of the line is ignored.
        if (end < c.length && c.text[end] == quote)
            while (c.pos < c.length && !IsLineEnd(c.text[c.pos])) ++c.pos;
        return true;
    }
    size_t end = c.pos;
    while (end < c.length && !IsLineEnd(c.text[end]) && c.text[end] != ';' && c.text[end] != '#')
        ++end;
    size_t trimmed = end;
    while (trimmed > c.pos && (c.text[trimmed - 1] == ' ' || c.text[trimmed - 1] == '\t'))
        --trimmed;
    value->assign(c.text + c.pos, trimmed - c.pos);
    c.pos = end;
    return true;
}

}  // namespace

void IniFile::Parse(const char* text, size_t length) {
    Cursor c{text, length};
    if (length >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) c.pos = 3;
    std::string name, value;
    for (;;) {
        c.Skip();
        c.pos = c.Find('[');
        if (c.AtEnd()) return;
        ++c.pos;
        const size_t close = c.Find(']');
        if (close == c.length) return;
        m_sections.push_back({std::string(text + c.pos, close - c.pos), {}});
        c.pos = close + 1;
        Section& section = m_sections.back();
        while (!c.AtEnd()) {
            if (ParseKey(c, &name, &value))
                section.keys.push_back({name, value});
            else if (!c.AtEnd() && c.Peek() == '[')
                break;
        }
        if (c.AtEnd()) return;
    }
}

bool IniFile::Open(const char* fileName) {
    m_path = fileName ? fileName : "";
    m_sections.clear();
    m_dirty = false;
    int64_t length = 0;
    void* file = ReadSaveOrBundleFile(fileName, &length);
    if (!file) return false;
    Parse(static_cast<const char*>(file), static_cast<size_t>(length));
    MemoryManager::Free(file);
    return true;
}

void IniFile::ParseText(const char* text, size_t length) {
    m_path.clear();
    m_sections.clear();
    m_dirty = false;
    if (text) Parse(text, length);
}

const IniFile::Section* IniFile::FindSection(const char* name) const {
    if (!name) return nullptr;
    for (auto s = m_sections.rbegin(); s != m_sections.rend(); ++s)
        if (s->name == name) return &*s;
    return nullptr;
}

IniFile::Section* IniFile::FindSection(const char* name) {
    return const_cast<Section*>(static_cast<const IniFile*>(this)->FindSection(name));
}

const IniFile::Key* IniFile::FindKey(const Section& section, const char* name) {
    if (!name) return nullptr;
    for (auto k = section.keys.rbegin(); k != section.keys.rend(); ++k)
        if (k->name == name) return &*k;
    return nullptr;
}

const std::string* IniFile::ReadString(const char* section, const char* key) const {
    const Section* s = FindSection(section);
    const Key* k = s ? FindKey(*s, key) : nullptr;
    return k ? &k->value : nullptr;
}

int32_t IniFile::ReadInt(const char* section, const char* key, int32_t fallback) const {
    const std::string* v = ReadString(section, key);
    return v ? std::atoi(v->c_str()) : fallback;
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
        if (key && value && std::strcmp(key, "INI_FILE_FLUSH") == 0 && std::strcmp(value, "NOW") == 0)
            GetText();
        return true;
    }
    if (!section || !key) return false;
    Section* s = FindSection(section);
    if (!s) {
        m_sections.push_back({section, {}});
        s = &m_sections.back();
    }
    if (Key* k = const_cast<Key*>(FindKey(*s, key)))
        k->value = value ? value : "";
    else
        s->keys.push_back({key, value ? value : ""});
    return true;
}

bool IniFile::DeleteKey(const char* section, const char* key) {
    Section* s = FindSection(section);
    const Key* k = s ? FindKey(*s, key) : nullptr;
    if (!k) return false;
    s->keys.erase(s->keys.begin() + (k - s->keys.data()));
    m_dirty = true;
    return true;
}

bool IniFile::DeleteSection(const char* section) {
    const Section* s = FindSection(section);
    if (!s) return false;
    m_sections.erase(m_sections.begin() + (s - m_sections.data()));
    m_dirty = true;
    return true;
}

std::string IniFile::GetText() {
    size_t length = 0;
    for (const Section& s : m_sections) {
        length += s.name.size() + 4;
        for (const Key& k : s.keys) length += k.name.size() + k.value.size() + 5;
    }
    std::string text;
    text.reserve(length);
    for (auto s = m_sections.rbegin(); s != m_sections.rend(); ++s) {
        text += '[';
        text += s->name;
        text += "]\r\n";
        for (auto k = s->keys.rbegin(); k != s->keys.rend(); ++k) {
            text += k->name;
            text += "=\"";
            text += k->value;
            text += "\"\r\n";
        }
    }
    // A write that fails (a full disk) keeps the changes marked unsaved, so
    // a later flush or close tries again.
    if (m_dirty && !m_path.empty())
        m_dirty = !WriteSaveFile(m_path.c_str(), text.data(), text.size());
    else
        m_dirty = false;
    return text;
}
