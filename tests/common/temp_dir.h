// A fresh temporary folder for one test, removed with everything in it.
#pragma once

#include <string>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder, without a trailing "/".
    const std::string& Path() const { return m_path; }
    // Path() + "/" + name.
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    // Writes a file below the folder (parent folders are created).
    void Write(const std::string& name, const std::string& contents) const;
    // The contents of a file below the folder, "<missing>" when it cannot be
    // read.
    std::string Read(const std::string& name) const;

private:
    std::string m_path;
};
