// CDS_Grid: a two-dimensional array of values. Cell (x, y) is
// m_Cells[x + y * m_Width]; a row is all cells of one y. New cells are the
// number 0.
//
// Areas are given in cells and clipped to the grid: a rectangle by two
// corners in any order, both inclusive; a disk by a real centre and radius,
// holding the cells whose coordinates lie within the radius. Every area
// operation and search visits column by column (x outer, y inner), so
// "first" is first in that order.
//
// Cell operations: 1 set (a copy), 2 add (two strings concatenate, cut to
// 1023 bytes; two non-strings add as reals; otherwise the cell becomes the
// value), 3 multiply (nothing when either is a string, else the real product).
#pragma once

#include <cstdint>
#include <string>

#include "engine/runtime/rvalue.h"

enum : int32_t {
    DS_OP_SET = 1,
    DS_OP_ADD = 2,
    DS_OP_MULTIPLY = 3,
};

class CDS_Grid {
public:
    // Negative sizes count as 0.
    CDS_Grid(int32_t width, int32_t height);
    ~CDS_Grid();
    CDS_Grid(const CDS_Grid&) = delete;
    CDS_Grid& operator=(const CDS_Grid&) = delete;

    // Every cell released; the grid becomes width x height cells of 0 (none
    // when either is 0). A size whose cells cannot be allocated gives 0 x 0
    // and a log line.
    void SetSize(int32_t width, int32_t height);
    // Keeps the cells both sizes share. A size whose cells cannot be
    // allocated changes nothing (a log line).
    void Resize(int32_t width, int32_t height);
    void Copy(const CDS_Grid* source);
    void Clear(const RValue* value);
    bool InGrid(int32_t x, int32_t y) const {
        return x >= 0 && y >= 0 && x < m_Width && y < m_Height;
    }
    RValue* Cell(int32_t x, int32_t y) const {
        return &m_Cells[static_cast<int64_t>(x) + static_cast<int64_t>(y) * m_Width];
    }

    // Applies op to cell (x, y); outside the grid prints the bounds line
    // with the handle and changes nothing.
    void CellOperation(int32_t handle, int32_t op, int32_t x, int32_t y, const RValue* value);
    void RegionOperation(int32_t op, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                         const RValue* value);
    void DiskOperation(int32_t op, const RValue* value, double xm, double ym, double r);
    // Applies op to the cells of this grid with the values of a source
    // rectangle placed at (x, y); the source may be this grid, and every
    // source cell is read before it is overwritten.
    void GridRegionOperation(int32_t op, const CDS_Grid* source, int32_t x1, int32_t y1,
                             int32_t x2, int32_t y2, int32_t x, int32_t y);

    // toReal converts a cell as the real argument getter does.
    void GetSum(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                double (*toReal)(RValue* cell)) const;
    void GetMean(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    void GetMax(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    void GetMin(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    void GetDiskSum(RValue* out, double xm, double ym, double r) const;
    void GetDiskMean(RValue* out, double xm, double ym, double r) const;
    void GetDiskMax(RValue* out, double xm, double ym, double r) const;
    void GetDiskMin(RValue* out, double xm, double ym, double r) const;
    // The first equal cell: found (1 or 0), its x or its y (-1 when none).
    bool FindValue(const RValue* value, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                   int32_t* fx, int32_t* fy) const;
    bool FindValueDisk(const RValue* value, double xm, double ym, double r, int32_t* fx,
                       int32_t* fy) const;

    void Shuffle();
    // Reorders the rows by the cells of one column; direction 1 ascending,
    // -1 descending. Nothing for a column outside the grid.
    void Sort(int32_t column, int32_t direction);
    char* Write() const;
    // Identifier 601 or 602; false, with the grid unchanged, otherwise.
    bool Read(const char* text, bool legacy, std::string* why = nullptr);

    void MarkValues(void (*mark)(const RValue*, uint32_t*, int32_t), uint32_t* bitmap,
                    int32_t bitCount) const;

    RValue* m_Cells = nullptr;
    int32_t m_Width = 0;
    int32_t m_Height = 0;

private:
    int64_t CellCount() const { return static_cast<int64_t>(m_Width) * m_Height; }
};

// Releases cell (x, y) and stores a copy of value. The caller has checked x
// and y against the grid's size.
void DsGrid_SetCell(CDS_Grid* grid, int32_t x, int32_t y, const RValue* value);
