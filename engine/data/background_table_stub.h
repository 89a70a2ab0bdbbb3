// The background table as rooms and the built-in variables use it (stand-in
// until backgrounds are built in this folder): whether a background exists and
// the size of its image. Slots are appended empty and filled by their users.
#pragma once

#include <cstdint>

class CBackground {
public:
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }

    int32_t m_width = 0;
    int32_t m_height = 0;
};

int32_t Background_Count();
// True when 0 <= index < count and the slot holds a background.
bool Background_Exists(int32_t index);
// The background, or null outside the table or for an empty slot.
CBackground* Background_Data(int32_t index);
// Appends an empty background and returns its index.
int32_t Background_AddNew();
// Deletes every background and empties the table.
void Background_DeleteAll();
