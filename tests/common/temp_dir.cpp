/*
 * Makes a uniquely named folder below the system's temporary directory, reads and writes files in
 * it, and deletes the tree when the object goes.
 */
#include "tests/common/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vt-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    // mkdtemp replaced the X's in place, so pattern now holds the real name.
    m_path = pattern;
}

TempDir::~TempDir() {
    // Filesystem errors land in ec and are dropped, since a destructor must not throw.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::string TempDir::Read(const std::string& name) const {
    std::ifstream in(File(name), std::ios::binary);
    if (!in) return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void TempDir::Write(const std::string& name, const std::string& contents) const {
    const std::filesystem::path path = File(name);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << contents;
}
