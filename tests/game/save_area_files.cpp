/*
 * Encodes and decodes save text with a Base64 coder written here, moves it through files in binary
 * mode, holds a scope's XDG_DATA_HOME, and turns recorded audio calls into readable lines. Writing
 * runs from INI text through the encoder to a file; reading runs back the same way, and a file
 * that cannot be opened reads as empty text. Audio calls come from the harness's shared list,
 * which a take empties.
 */
#include "tests/game/save_area_files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>

#include "tests/common/build_paths.h"
#include "tests/game/harness_answers.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Sextet(char c) {
    // The bound of 64 keeps the string's terminator from matching; '=' gives -1, which ends a
    // decoding at the padding.
    for (int i = 0; i < 64; ++i)
        if (kAlphabet[i] == c) return i;
    return -1;
}

}  // namespace

std::string TestBase64Encode(const std::string& bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
        uint32_t v = 0;
        for (size_t k = 0; k < 3; ++k)
            v = (v << 8) | (k < n ? static_cast<uint8_t>(bytes[i + k]) : 0u);
        // n bytes fill n + 1 characters and the rest is padding: "A" alone gives the sextets 16
        // and 16, so "QQ==".
        for (size_t k = 0; k < 4; ++k) out += k <= n ? kAlphabet[(v >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

std::string TestBase64Decode(const std::string& text) {
    std::string out;
    uint32_t v = 0;
    int bits = 0;
    for (char c : text) {
        const int s = Sextet(c);
        if (s < 0) break;
        v = (v << 6) | static_cast<uint32_t>(s);
        bits += 6;
        if (bits >= 8) {
            // Fewer than 8 bits stay behind for the next character; "QQ==" brings 12, yields one
            // byte and drops the last 4.
            bits -= 8;
            out += static_cast<char>((v >> bits) & 0xff);
        }
    }
    return out;
}

void WriteSaveText(const std::string& path, const std::string& ini) {
    std::ofstream(path, std::ios::binary) << TestBase64Encode(ini);
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string ReadSaveText(const std::string& path) {
    return TestBase64Decode(ReadFileBytes(path));
}

ScopedRunnerSaveArea::ScopedRunnerSaveArea() {
    const char* old = std::getenv("XDG_DATA_HOME");
    m_hadOld = old != nullptr;
    // Copied before setenv, which may invalidate the pointer getenv gave.
    if (old) m_old = old;
    setenv("XDG_DATA_HOME", m_home.Path().c_str(), 1);
    std::filesystem::create_directories(File(""));
}

ScopedRunnerSaveArea::~ScopedRunnerSaveArea() {
    if (m_hadOld)
        setenv("XDG_DATA_HOME", m_old.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

std::string ScopedRunnerSaveArea::File(const std::string& name) const {
    return m_home.File("com.valmorth.tessrift/" + name);
}

namespace {

// Sound names by index, from the game's description.
const std::map<int, std::string>& SoundNames() {
    static const std::map<int, std::string> names = [] {
        std::map<int, std::string> all;
        const std::string json =
            ReadFileBytes(std::string(vttest::SourceDir()) + "/assets/game/sounds.json");
        const std::regex entry(R"re("index": (\d+), "name": "([a-z0-9_]+)")re");
        for (auto m = std::sregex_iterator(json.begin(), json.end(), entry);
             m != std::sregex_iterator(); ++m)
            all[std::stoi((*m)[1])] = (*m)[2];
        return all;
    }();
    return names;
}

}  // namespace

std::vector<std::string> TakeAudioCalls(const std::string& builtin) {
    std::vector<std::string> out;
    for (const std::string& call : HarnessAnswers.calls) {
        // The space keeps a longer built-in name with the same beginning from matching.
        if (call.rfind(builtin + " ", 0) != 0) continue;
        const std::string args = call.substr(builtin.size() + 1);
        const auto name = SoundNames().find(std::stoi(args));
        out.push_back(args + " \"" + (name != SoundNames().end() ? name->second : "?") + "\"");
    }
    HarnessAnswers.calls.clear();
    return out;
}
