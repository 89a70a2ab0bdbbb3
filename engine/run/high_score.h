// The high-score table: the ten best scores with player names, best first,
// kept in "hiscore.dat" in the save area.
//
// File layout, all integers 32-bit little-endian:
//   0  "HISC"
//   4  total file size in bytes
//   8  ten entry records, best first: name length n; n name bytes; 0xF0
//      padding up to a multiple of 4; score. An entry without a name is
//      length 0 followed by 0 in place of its score.
// The reader checks every length and offset against the bytes read: a
// damaged entry ends the reading and leaves the rest of the table as it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t HIGHSCORE_ENTRIES = 10;

struct HighScoreEntry {
    bool hasName = false;
    std::string name;
    int32_t score = 0;
};

// The table's record.
struct CHighScores {
    HighScoreEntry entries[HIGHSCORE_ENTRIES];
    bool changed = false;
    // Display strings; only the default name has an effect here (clearing uses it).
    std::string font = "Times New Roman";
    std::string caption = "Top Ten Players";
    std::string defaultName = "<nobody>";
    std::string closeHint = "press <Escape> to close";
    // Display settings with no effect on this platform: stored only.
    int32_t background = -1;
    bool border = false;
    int32_t fontSize = 0;
    int32_t backColour = 0, newColour = 0, otherColour = 0;
    // The place (1-10) the last added entry took, 0 before any.
    int32_t newestPlace = 0;
};
extern CHighScores HighScores;

// Start-up: the display strings back to their defaults and the table cleared.
void HighScore_Init();
// highscore_clear: every entry gets the default name and score 0.
void HighScore_Clear();
// Inserted before the first entry with a lower score (equal scores keep the
// older entry above); a null name stays without a name.
void HighScore_Add(const char* name, int32_t score);
// Positions 1-10; outside them 0 and null.
int32_t HighScore_GetValue(int32_t position);
const char* HighScore_GetName(int32_t position);
// highscore_show: no table display on this platform.
void HighScore_Show();
void HighScore_SetStrings(const char* caption, const char* defaultName, const char* closeHint);
void HighScore_SetFont(const char* font);

// The file's bytes for the table, and the table read from bytes. False when
// the bytes are no table ("HISC" and a size within the bytes); entries up to
// the first damaged one are taken either way. The changed flag is cleared.
std::vector<uint8_t> HighScore_Serialise();
bool HighScore_Parse(const uint8_t* data, size_t length);
// "HighScore..": the table read from the save area's file.
void HighScore_Load();
// Start-up phase 2: the high-score form (nothing to make on this platform).
void HighScore_CreateForm();
// Shutdown: the file written when the table changed.
void HighScore_Save();
