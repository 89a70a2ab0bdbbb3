// The game's description as gamepack reads it: a directory split by kind, or
// one JSON document holding every kind under its name.
//
// Directory form, one file per kind and, for the list kinds, also a folder
// of the kind's name whose *.json files are read in name order:
//   game.json                  {"name", "display_name", "window", "game_id", "debug"}
//   options.json               {"audio_engine", "cursor", "window_colour", ..., "constants"}
//   room_order.json            ["rm_first", ...]
//   sprites.json  backgrounds.json  sounds.json  fonts.json  paths.json
//   timelines.json  scripts.json  global_initialisers.json  objects.json
//   rooms.json  (or rooms/rm_title.json, ...)
// A list kind's file holds a list of entries (a file in the kind's folder may
// hold one entry as an object). Other files are not read (art may sit beside
// the descriptions), but a .json file that names no kind is refused.
//
// Single-document form: {"game": {...}, "sprites": [...], "room_order": [...]}.
#pragma once

#include <json-c/json.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/gamepack/json_fields.h"

namespace gamepack {

// One entry of a list kind, or the object of a single kind, with where it
// was found ("assets/game/objects.json: objects[3]").
struct DescriptionEntry {
    json_object* json = nullptr;
    std::string where;
};

class Description {
public:
    // Every kind the description may hold.
    static const std::vector<std::string>& ListKinds();
    static const std::vector<std::string>& SingleKinds();  // "game", "options", "room_order"

    // Reads a directory or a single document; problems go to messages.
    bool ReadPath(const std::string& path, Messages& messages);
    bool ReadDocument(const std::string& text, const std::string& source, Messages& messages);

    // The entries of a list kind, in file order.
    const std::vector<DescriptionEntry>& Entries(const std::string& kind) const;
    // The value of a single kind (null when absent), and where it was found.
    const DescriptionEntry* Single(const std::string& kind) const;
    // The folder relative file names start from.
    const std::string& BaseDirectory() const { return m_base; }
    // The path or source name the description was read from.
    const std::string& Source() const { return m_source; }

private:
    // oneEntry: a list kind's value may also be a single entry (an object).
    void AddKind(const std::string& kind, json_object* value, const std::string& file,
                 Messages& messages, bool oneEntry = false);
    // Parses text into a document kept for the description's life.
    bool Parse(const std::string& text, const std::string& source, Messages& messages,
               json_object** root);
    bool ReadFile(const std::string& path, Messages& messages, json_object** root);

    std::vector<std::unique_ptr<JsonDocument>> m_documents;
    std::map<std::string, std::vector<DescriptionEntry>> m_entries;
    std::map<std::string, DescriptionEntry> m_singles;
    std::string m_base = ".";
    std::string m_source;
};

}  // namespace gamepack
