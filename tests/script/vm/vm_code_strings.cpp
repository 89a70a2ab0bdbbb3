#include "tests/script/vm/vm_code_strings.h"

#include <utility>

namespace {

// The table functions are plain function pointers: they read the strings of
// the innermost VMCodeStrings from here.
std::vector<const char*> g_codeStrings;

int32_t CodeStringCount() {
    return static_cast<int32_t>(g_codeStrings.size());
}

const char* CodeStringText(int32_t i) {
    return g_codeStrings[static_cast<size_t>(i)];
}

}  // namespace

VMCodeStrings::VMCodeStrings(std::vector<const char*> strings)
    : m_savedTables(VMTables), m_savedStrings(std::exchange(g_codeStrings, std::move(strings))) {
    VMTables.stringCount = CodeStringCount;
    VMTables.stringText = CodeStringText;
}

VMCodeStrings::~VMCodeStrings() {
    VMTables = m_savedTables;
    g_codeStrings = std::move(m_savedStrings);
}
