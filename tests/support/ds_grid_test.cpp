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

}  // namespace
