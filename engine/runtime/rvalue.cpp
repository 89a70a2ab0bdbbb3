// Value release, numeric equality and ordering.
#include "engine/runtime/rvalue.h"

#include <cmath>

#include "engine/runtime/memory_manager.h"
#include "engine/runtime/value_conversions.h"

CValueSettings ValueSettings;

void ValueSettings_Reset() {
    ValueSettings = CValueSettings();
}

void ValueEpsilon_Set(double e) {
    if (e >= 0.0 && e < 1.0) ValueSettings.epsilon = e == 0.0 ? 1e-11 : e;
}

void RefString::Release() {
    RefCount_Lock();
    if (--m_RefCount <= 0) {
        if (m_Text != InlineText()) MemoryManager::Free(m_Text);
        m_Text = nullptr;
        m_Length = 0;
        MemoryManager::Free(this);
    }
    RefCount_Unlock();
}

void RValue::DestroyArray(RefArray* a) {
    for (int32_t r = 0; r < a->m_RowCount; ++r) {
        ArrayRow& row = a->m_Rows[r];
        for (int32_t c = 0; c < row.m_Length; ++c) row.m_Elements[c].ReleaseAndClear();
        MemoryManager::Free(row.m_Elements);
    }
    MemoryManager::Free(a->m_Rows);
    MemoryManager::Free(a);
}

namespace {

// The release of a last reference, or of an owned object, and the placing
// after it: apart, so that the release of any other reference needs no
// frame.
[[gnu::noinline]] RValue& ReleaseLastThenPlace(RValue& v, RValueBits b) {
    v.Free();
    v.PlaceCopy(b);
    return v;
}

}  // namespace

RValue& RValue::ReleaseThenPlace(RValueBits b) {
    // A string's or array's reference that is not the last one is dropped
    // here as Free drops it: nothing is freed.
    switch (Kind()) {
        case VALUE_STRING:
            if (!pString || pString->m_RefCount <= 1) break;
            RefCount_Lock();
            --pString->m_RefCount;
            RefCount_Unlock();
            PlaceCopy(b);
            return *this;
        case VALUE_ARRAY:
            if (!pArray || pArray->m_RefCount <= 1) break;
            RefCount_Lock();
            --pArray->m_RefCount;
            if (pArray->m_Owner == this) pArray->m_Owner = nullptr;
            RefCount_Unlock();
            PlaceCopy(b);
            return *this;
        default:
            break;
    }
    return ReleaseLastThenPlace(*this, b);
}

void RValue::DropCopy(const RValueBits& b) {
    RValue held;
    held.PlaceCopy(b);
    // The value was never the array's owner unless PlaceCopy made it so;
    // Free clears that again.
    held.ReleaseAndClear();
}

bool RValue::EqualsNumber(double n) const {
    double d;
    switch (kind) {
        case VALUE_REAL:
        case VALUE_BOOL:
            d = val;
            break;
        case VALUE_INT32:
            d = v32;
            break;
        case VALUE_INT64:
            d = static_cast<double>(v64);
            break;
        default:
            return false;
    }
    return std::fabs(d - n) <= ValueSettings.epsilon;
}

bool operator<(int n, const RValue& v) {
    const double d = v.kind == VALUE_REAL ? v.val : ValueToReal(&v);
    return static_cast<double>(n) - d < -ValueSettings.epsilon;
}
