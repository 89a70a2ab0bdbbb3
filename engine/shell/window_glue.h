// The window and cursor glue the graphics layer's window functions reach
// (through WindowHooks), the options file's caption and copyright, and the
// file-manager helpers of the file built-ins.
#pragma once

#include <cstdint>
#include <vector>

void SetWindowOptionsM();
void HideMouseCursorM();
void ShowMouseCursorM();
// Appends one record of eight doubles per screen: the part of the rectangle
// (x1, y1) - (x2, y2) on that screen (all 0 when none), then the screen's
// left, top, right, bottom. Answers the count.
int32_t GetScreenListM(std::vector<double>* records, double x1, double y1, double x2, double y2);
// Removes the item at the path, a folder with its contents (links are
// removed, never followed); nothing for a null path; errors are ignored.
void DeleteFileM(const char* path);
bool DirectoryExists(const char* path);
// A new window size: the same size again is ignored.
void SetWindowSizeM(int32_t width, int32_t height);
// Position and centring are dropped in full screen.
void SetWindowPositionM(int32_t x, int32_t y);
void CenterWindowM();
int32_t GetWindowXM();
int32_t GetWindowYM();
// Moves the pointer (window pixels) while the window has the focus.
void SetMousePositionM(int32_t x, int32_t y);
// A caption (or copyright) in double quotes loses them; at most 519 bytes
// are kept, cut at a character boundary.
void SetWindowCaptionM(const char* text);
void SetCopyrightM(const char* text);
// Full screen follows the requested state; vertical-blank waiting follows
// the game's switch.
void ToggleFullScreenM();
void SetWindowLimitsM(int32_t minWidth, int32_t minHeight, int32_t maxWidth, int32_t maxHeight);
void SetWindowCursorM(int32_t cursor);
// *destination (freed first) becomes a copy of source without its leading
// and trailing blanks and control bytes (<= 0x20); null for a null source.
void TrimString(char** destination, const char* source);
