#include <gtest/gtest.h>

#include "engine/runtime/ref_array.h"
#include "engine/runtime/rvalue.h"
#include "engine/support/ds_grid.h"

namespace {

TEST(DsGridTest, GridCellTakesOwnershipOfAnOwnerlessArray) {
    CDS_Grid grid(3, 2);
    RValue a;
    const RValue one = RValue::Real(1);
    SetValueAtIndex(&a, &one, 0);
    RValue other(a);
    a.ReleaseAndClear();  // the array is ownerless now
    ASSERT_EQ(other.pArray->m_Owner, nullptr);
    DsGrid_SetCell(&grid, 2, 1, &other);
    RValue& cell = grid.m_Cells[2 + 1 * 3];
    EXPECT_EQ(cell.pArray, other.pArray);
    EXPECT_EQ(other.pArray->m_Owner, &cell);
    const RValue text = RValue::Text("t");
    DsGrid_SetCell(&grid, 2, 1, &text);  // the old array loses its reference
    EXPECT_EQ(other.pArray->m_RefCount, 1);
    EXPECT_EQ(other.pArray->m_Owner, nullptr);
}

// A size too large to hold (10^10 cells) is refused before anything is
// released: the grid keeps its size and values. A size that fits keeps the
// cells both sizes share.
TEST(DsGridTest, ARefusedResizeKeepsTheCells) {
    CDS_Grid grid(3, 2);
    const RValue seven = RValue::Real(7);
    const RValue text = RValue::Text("kept");
    DsGrid_SetCell(&grid, 2, 1, &seven);
    DsGrid_SetCell(&grid, 0, 1, &text);
    grid.Resize(100000, 100000);
    ASSERT_EQ(grid.m_Width, 3);
    ASSERT_EQ(grid.m_Height, 2);
    EXPECT_EQ(grid.Cell(2, 1)->val, 7);
    ASSERT_EQ(grid.Cell(0, 1)->Kind(), VALUE_STRING);
    EXPECT_STREQ(grid.Cell(0, 1)->pString->Text(), "kept");
    grid.Resize(4, 3);
    ASSERT_EQ(grid.m_Width, 4);
    EXPECT_EQ(grid.Cell(2, 1)->val, 7);
    EXPECT_STREQ(grid.Cell(0, 1)->pString->Text(), "kept");
    EXPECT_EQ(grid.Cell(3, 2)->val, 0);
    grid.Resize(1, 2);
    EXPECT_STREQ(grid.Cell(0, 1)->pString->Text(), "kept");
}

}  // namespace
