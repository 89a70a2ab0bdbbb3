// String table and write context (see context.h).
#include "tools/writer/context.h"

namespace vtwriter {

// Gives texts stable indices and hands out labels on request, so that a record can refer to a
// string or an anchor before its position is known. A reference runs from text to table index to
// label to an offset field, and equal requests share one label. After freezing, known texts still
// resolve, but a new one aborts.
int StringTable::Index(const std::string& text) {
    auto it = m_index.find(text);
    if (it != m_index.end()) return it->second;
    if (m_frozen) WriterAbort("text \"" + text + "\" appeared only in the second pass");
    m_texts.push_back(text);
    m_index.emplace(text, static_cast<int>(m_texts.size() - 1));
    return static_cast<int>(m_texts.size() - 1);
}

int StringTable::Find(const std::string& text) const {
    auto it = m_index.find(text);
    return it == m_index.end() ? -1 : it->second;
}

void Context::StrRef(const std::string& text) {
    out.Offset(StringLabel(strings.Index(text)), 4);
}

void Context::OptStrRef(const std::optional<std::string>& text) {
    if (text) {
        StrRef(*text);
    } else {
        out.U32(0);
    }
}

Label Context::StringLabel(int index) {
    // Grows on demand: a first request for index 5 leaves slots 0 to 4 unset until they are asked
    // for.
    if (static_cast<int>(m_stringLabels.size()) <= index) m_stringLabels.resize(index + 1);
    Label& l = m_stringLabels[index];
    if (!l) l = out.NewLabel("string \"" + strings.At(index) + "\"");
    return l;
}

Label Context::Anchor(AnchorKind kind, int index) {
    auto key = std::make_pair(kind, index);
    auto it = m_anchors.find(key);
    if (it != m_anchors.end()) return it->second;
    // Indexed by the numeric value of the kind, so the order must follow AnchorKind.
    static const char* const kNames[] = {"texture-page entry", "bytecode of code entry",
                                         "texture data"};
    Label l =
        out.NewLabel(std::string(kNames[static_cast<int>(kind)]) + " " + std::to_string(index));
    m_anchors.emplace(key, l);
    return l;
}

}  // namespace vtwriter
