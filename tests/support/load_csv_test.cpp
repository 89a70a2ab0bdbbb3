#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/support/ds_grid.h"
#include "engine/support/ds_handles.h"
#include "engine/support/load_csv.h"
#include "tests/common/console_capture.h"
#include "tests/common/file_areas.h"

namespace {

CDS_Grid* Grid(int32_t index) {
    int32_t count = 0;
    CDS_Grid** table = DS_GetGridTable(&count);
    return index >= 0 && index < count ? table[index] : nullptr;
}

// Cells in row-major order as text; "0" for a cell that is still the number 0.
std::vector<std::string> Cells(const CDS_Grid* g) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < g->m_Width * g->m_Height; ++i) {
        const RValue& v = g->m_Cells[i];
        out.push_back(v.Kind() == VALUE_STRING ? v.pString->Text() : "0");
    }
    return out;
}

}  // namespace

TEST(LoadCsv, GridsFromFiles) {
    struct Case {
        const char* what;
        const char* text;
        int32_t width, height;
        std::vector<std::string> cells;
    } cases[] = {
        {"quoted field with a comma",
         "name,score\n\"Smith, J\",10\n",
         2,
         2,
         {"name", "score", "Smith, J", "10"}},
        {"CR LF counts once, CR alone counts",
         "a,b\r\nc,d\re,f\r\n",
         2,
         3,
         {"a", "b", "c", "d", "e", "f"}},
        {"text after the last break is dropped", "a\nb\nc", 1, 2, {"a", "b"}},
        {"missing fields keep 0, extra fields dropped",
         "a,b,c\nx\n1,2,3,4\n",
         3,
         3,
         {"a", "b", "c", "x", "0", "0", "1", "2", "3"}},
        {"an empty line keeps its initial cells",
         "a,b\n\nc,d\n",
         2,
         3,
         {"a", "b", "0", "0", "c", "d"}},
        {"doubled quotes give one", "\"say \"\"hi\"\"\",x\n", 2, 1, {"say \"hi\"", "x"}},
    };
    ScopedFileAreas areas;
    for (const Case& c : cases) {
        areas.bundle.Write("data.csv", c.text);
        const int32_t index = Support_LoadCsv("data.csv");
        CDS_Grid* g = Grid(index);
        ASSERT_NE(g, nullptr) << c.what;
        EXPECT_EQ(g->m_Width, c.width) << c.what;
        EXPECT_EQ(g->m_Height, c.height) << c.what;
        EXPECT_EQ(Cells(g), c.cells) << c.what;
        DS_DestroyGrid(index);
    }
}

TEST(LoadCsv, RefusedFiles) {
    ScopedFileAreas areas;
    areas.bundle.Write("oneline.csv", "a,b,c");
    areas.bundle.Write("empty.csv", "");
    EXPECT_EQ(Support_LoadCsv("oneline.csv"), -1);
    EXPECT_EQ(Support_LoadCsv("empty.csv"), -1);
    EXPECT_EQ(Support_LoadCsv("missing.csv"), -1);
    EXPECT_EQ(Support_LoadCsv("../escape.csv"), -1);
    EXPECT_EQ(Support_LoadCsv(nullptr), -1);
}

TEST(LoadCsv, SaveAreaWinsOverBundle) {
    ScopedFileAreas areas;
    areas.bundle.Write("s.csv", "bundle\n");
    areas.save.Write("s.csv", "save\n");
    const int32_t index = Support_LoadCsv("s.csv");
    ASSERT_NE(Grid(index), nullptr);
    EXPECT_EQ(Cells(Grid(index)), std::vector<std::string>{"save"});
    DS_DestroyGrid(index);
}

// A long first line over many empty lines: the grid takes its width from the
// one and its height from the other. Far more cells than the text has
// fields are refused; a sparse grid of modest size still loads.
TEST(LoadCsv, GridsFarLargerThanTheirTextAreRefused) {
    ScopedFileAreas areas;
    const std::string wide = std::string(11000, ',') + "\n" + std::string(11000, '\n');
    areas.bundle.Write("wide.csv", wide);  // 22 KB: 11,001 x 11,001 cells, 22,001 fields
    int32_t index = 0;
    const std::string log = CapturedLog([&] { index = Support_LoadCsv("wide.csv"); });
    EXPECT_EQ(index, -1);
    EXPECT_NE(log.find("load_csv: wide.csv would make a grid of 11001 x 11001 cells from 22001 "
                       "fields; refused"),
              std::string::npos)
        << log;

    areas.bundle.Write("sparse.csv", std::string(999, ',') + "\n" + std::string(999, '\n'));
    index = Support_LoadCsv("sparse.csv");
    ASSERT_NE(Grid(index), nullptr);
    EXPECT_EQ(Grid(index)->m_Width, 1000);
    EXPECT_EQ(Grid(index)->m_Height, 1000);
    DS_DestroyGrid(index);
}

// The text's shape is checked before anything is built per line: a file of a
// million empty lines (1 MB) costs its grid of a million cells (16 MiB) and
// little more, where rows built first would cost about a hundred bytes a
// line. Measured in a child process, whose peak is its own.
TEST(LoadCsv, ManyEmptyLinesCostOnlyTheirGrid) {
    ScopedFileAreas areas;
    constexpr int32_t kLines = 1 << 20;
    areas.bundle.Write("empty_lines.csv", std::string(kLines, '\n'));
    const pid_t child = fork();
    if (child == 0) {
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        const int32_t index = Support_LoadCsv("empty_lines.csv");
        getrusage(RUSAGE_SELF, &after);
        const CDS_Grid* g = Grid(index);
        const bool shaped = g && g->m_Width == 1 && g->m_Height == kLines;
        _exit(!shaped ? 2 : after.ru_maxrss - before.ru_maxrss < 40 * 1024 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: a wrong grid, 1: over 40 MiB";
}
