// Reading the description's files (see description.h).
#include "tools/gamepack/description.h"

#include <algorithm>
#include <filesystem>

#include "engine/support/file_reader.h"

namespace gamepack {

namespace fs = std::filesystem;

namespace {

// Loads a game description from one JSON document or a folder of JSON files and sorts its parts by
// kind. ReadPath chooses the form: a single document names the kinds by its keys, a folder by its
// file and subfolder names. Both ways end in AddKind, which files each value under m_singles or
// m_entries. The entries hold pointers into the parsed trees, so m_documents has to keep the
// documents as long as entries are in use. ReadDocument and ReadPath return true only when they
// added no message.
bool Contains(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

// The file's text; false with "cannot be read (why)" added to messages.
bool ReadText(const std::string& path, std::string* text, Messages& messages) {
    std::string error;
    if (File_ReadText(path.c_str(), FileKind::ToolInput, text, &error)) return true;
    messages.Add(path, "cannot be read (" + error + ")");
    return false;
}

std::string Joined(const std::vector<std::string>& names) {
    std::string out;
    // The separator goes before each name but the first: "game" and "options" give "game,
    // options".
    for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

}  // namespace

// These names serve as JSON keys, file names and folder names alike, so a new kind is recognised
// in all three places once it is listed here.
const std::vector<std::string>& Description::ListKinds() {
    static const std::vector<std::string> kinds = {
        "sprites", "backgrounds",         "sounds",  "fonts", "paths",  "timelines",
        "scripts", "global_initialisers", "objects", "rooms", "shaders"};
    return kinds;
}

// AddKind tests this list first, so a name must not stand in both lists.
const std::vector<std::string>& Description::SingleKinds() {
    static const std::vector<std::string> kinds = {"game", "options", "room_order"};
    return kinds;
}

const std::vector<DescriptionEntry>& Description::Entries(const std::string& kind) const {
    // A shared empty list lets callers loop over an absent kind without a test, and being static
    // it outlives the returned reference.
    static const std::vector<DescriptionEntry> none;
    const auto it = m_entries.find(kind);
    return it == m_entries.end() ? none : it->second;
}

const DescriptionEntry* Description::Single(const std::string& kind) const {
    const auto it = m_singles.find(kind);
    return it == m_singles.end() ? nullptr : &it->second;
}

void Description::AddKind(const std::string& kind, json_object* value, const std::string& file,
                          Messages& messages, bool oneEntry) {
    const std::string prefix = file + ": ";
    if (Contains(SingleKinds(), kind)) {
        // The first value is kept and the message says where it was found. This can happen when
        // the same Description is read into more than once.
        if (m_singles.count(kind)) {
            messages.Add(prefix + kind, "is given twice (also in " + m_singles[kind].where + ")");
            return;
        }
        m_singles[kind] = DescriptionEntry{value, prefix + kind};
        return;
    }
    // Repeated calls for one kind append to the same list, so entries keep the order in which
    // their files were read.
    std::vector<DescriptionEntry>& list = m_entries[kind];
    // A file in a kind's folder may hold a bare object instead of a list. It is then located as
    // element 0 of that file.
    if (oneEntry && json_object_is_type(value, json_type_object)) {
        list.push_back(DescriptionEntry{value, prefix + kind + "[0]"});
        return;
    }
    if (!json_object_is_type(value, json_type_array)) {
        messages.Add(prefix + kind, "must be a list");
        return;
    }
    for (size_t i = 0; i < json_object_array_length(value); ++i)
        list.push_back(
            DescriptionEntry{json_object_array_get_idx(value, i), prefix + ElementName(kind, i)});
}

bool Description::Parse(const std::string& text, const std::string& source, Messages& messages,
                        json_object** root) {
    auto doc = std::make_unique<JsonDocument>();
    std::string why;
    if (!doc->Parse(text, &why)) {
        messages.Add(source, why);
        return false;
    }
    *root = doc->Root();
    // Moving the unique_ptr does not move the document itself, so the root handed out above stays
    // valid. After a failed parse the caller's root is left unset.
    m_documents.push_back(std::move(doc));
    return true;
}

bool Description::ReadFile(const std::string& path, Messages& messages, json_object** root) {
    std::string text;
    if (!ReadText(path, &text, messages)) return false;
    return Parse(text, path, messages, root);
}

bool Description::ReadDocument(const std::string& text, const std::string& source,
                               Messages& messages) {
    // Comparing counts instead of testing for an empty list lets the caller pass messages from
    // earlier steps.
    const size_t before = messages.list.size();
    m_source = source;
    json_object* root = nullptr;
    if (!Parse(text, source, messages, &root)) return false;
    if (!json_object_is_type(root, json_type_object)) {
        messages.Add(source, "the description must be a JSON object");
        return false;
    }
    json_object_object_foreach(root, key, value) {
        const std::string kind = key;
        if (Contains(ListKinds(), kind) || Contains(SingleKinds(), kind))
            AddKind(kind, value, source, messages);
        else
            messages.Add(source, "unknown key \"" + kind + "\"");
    }
    return messages.list.size() == before;
}

bool Description::ReadPath(const std::string& path, Messages& messages) {
    std::error_code ec;
    // With an error code this is false for a path that does not exist, so a missing path takes the
    // file branch and ReadText reports it.
    if (!fs::is_directory(path, ec)) {
        const fs::path parent = fs::path(path).parent_path();
        // A bare file name such as "game.json" has an empty parent, which stands for the current
        // folder.
        m_base = parent.empty() ? "." : parent.string();
        std::string text;
        return ReadText(path, &text, messages) && ReadDocument(text, path, messages);
    }
    const size_t before = messages.list.size();
    m_base = m_source = path;
    std::vector<fs::path> files, folders;
    // If the folder cannot be opened, the iterator starts at its end and ec is reported after the
    // loops.
    for (const fs::directory_entry& e : fs::directory_iterator(path, ec)) {
        if (e.is_directory())
            folders.push_back(e.path());
        else if (e.path().extension() == ".json")
            files.push_back(e.path());
    }
    // Directory iteration has no defined order. Sorting makes the entry order, and whatever is
    // numbered from it, the same on each machine.
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    for (const fs::path& file : files) {
        const std::string kind = file.stem().string();
        // A stray JSON file at the top level is an error, so a misspelt kind does not vanish
        // silently. Unknown folders are skipped below instead.
        if (!Contains(ListKinds(), kind) && !Contains(SingleKinds(), kind)) {
            messages.Add(file.string(),
                         "names no kind of the description (kinds: " + Joined(SingleKinds()) +
                             ", " + Joined(ListKinds()) + ")");
            continue;
        }
        json_object* root = nullptr;
        if (ReadFile(file.string(), messages, &root)) AddKind(kind, root, file.string(), messages);
    }
    // Folders come after the files, so entries from objects.json precede those from the objects
    // folder.
    for (const fs::path& folder : folders) {
        const std::string kind = folder.filename().string();
        if (!Contains(ListKinds(), kind)) continue;  // art and the like
        std::vector<fs::path> kindFiles;
        for (const fs::directory_entry& e : fs::directory_iterator(folder, ec))
            if (e.is_regular_file() && e.path().extension() == ".json")
                kindFiles.push_back(e.path());
        std::sort(kindFiles.begin(), kindFiles.end());
        for (const fs::path& one : kindFiles) {
            json_object* root = nullptr;
            // A file that fails to parse has already added its message, and the next ones are
            // still read.
            if (ReadFile(one.string(), messages, &root))
                AddKind(kind, root, one.string(), messages, true);
        }
    }
    if (ec) messages.Add(path, "cannot be listed (" + ec.message() + ")");
    return messages.list.size() == before;
}

}  // namespace gamepack
