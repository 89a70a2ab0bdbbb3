// The sound engine's debug displays on the overlay: the library's sources
// with their buffer queues, and the chosen sync group with its channels.
// Each display is first laid out as a list of texts and boxes, then drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A filled box when text is empty, else the text at (x, y).
struct AudioDebugItem {
    float x = 0, y = 0, w = 0, h = 0;
    uint32_t colour = 0;
    std::string text;
};
using AudioDebugItems = std::vector<AudioDebugItem>;

// Nothing without a current library context.
AudioDebugItems AL_DebugItems();
AudioDebugItems Audio_SyncGroupDebugItems();
void AL_DrawDebug();
void Audio_DrawSyncGroupDebug();
