// The string table a test's bytecode reads: push.s n pushes strings[n] and
// preparation bounds n by their count. Installed in VMTables while the object
// lives; the tables (and strings) it found are put back when it goes, so a
// fixture holds one from its SetUp to its TearDown.
#pragma once

#include <vector>

#include "engine/script/vm/vm_buffer.h"

class VMCodeStrings {
public:
    explicit VMCodeStrings(std::vector<const char*> strings);
    ~VMCodeStrings();
    VMCodeStrings(const VMCodeStrings&) = delete;
    VMCodeStrings& operator=(const VMCodeStrings&) = delete;

private:
    CVMTables m_savedTables;
    std::vector<const char*> m_savedStrings;
};
