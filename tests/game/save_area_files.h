// The game's save files as a test writes and reads them in the harness's
// save area: one line of Base64 text holding an INI document. The coder here
// is the test's own, so a test checks the game's bytes against it.
#pragma once

#include <string>
#include <vector>

std::string TestBase64Encode(const std::string& bytes);
// The decoding of the text up to its first character outside the alphabet.
std::string TestBase64Decode(const std::string& text);

// Writes the INI text as a save file's content (Base64, no line end).
void WriteSaveText(const std::string& path, const std::string& ini);
// The file's bytes ("" when absent), and the INI text they decode to.
std::string ReadFileBytes(const std::string& path);
std::string ReadSaveText(const std::string& path);

#include "tests/common/temp_dir.h"

// The harness's recorded calls of one audio built-in, each as its arguments
// followed by the sound's name in quotes ("46 1 1 \"snd_music_1\""); every
// recorded call is forgotten.
std::vector<std::string> TakeAudioCalls(const std::string& builtin);

// The save area of runner processes started in this scope: XDG_DATA_HOME
// points at a fresh folder, so no real save of the machine is read.
class ScopedRunnerSaveArea {
public:
    ScopedRunnerSaveArea();
    ~ScopedRunnerSaveArea();
    ScopedRunnerSaveArea(const ScopedRunnerSaveArea&) = delete;
    ScopedRunnerSaveArea& operator=(const ScopedRunnerSaveArea&) = delete;
    // A file of the save area.
    std::string File(const std::string& name) const;
    // The folder XDG_DATA_HOME names (the save area is a folder in it).
    const std::string& Home() const { return m_home.Path(); }

private:
    TempDir m_home;
    std::string m_old;
    bool m_hadOld = false;
};
