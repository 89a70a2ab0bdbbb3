// CDS_List: a growable array of values addressed by position, with search,
// sort, shuffle and the text form. An element marked as a list or map owns
// that nested structure: clearing or destroying the list destroys it.
//
// Slots between count and capacity keep what they last held: the number 0
// when never used or vacated by a delete, undefined after a clear; setting
// past the end exposes them.
#pragma once

#include <cstdint>
#include <string>

#include "engine/runtime/rvalue.h"
#include "engine/support/ds_slots.h"

class CDS_List {
public:
    CDS_List() = default;
    virtual ~CDS_List();
    CDS_List(const CDS_List&) = delete;
    CDS_List& operator=(const CDS_List&) = delete;

    void Add(const RValue* value) {
        // Most appends: room left, and a value whose copy is its bits.
        if (m_count < m_capacity && m_slots.PlaceBitsAt(m_count, value)) {
            ++m_count;
            return;
        }
        AddCopy(value);
    }
    // Nothing for a position outside 0 ... count.
    void Insert(int32_t position, const RValue* value);
    // Grows the list to position + 1 when needed; out (when given) receives
    // the element as it was. Nothing for a negative position, or one whose
    // storage cannot be had.
    void Set(int32_t position, const RValue* value, RValue* out = nullptr);
    void Replace(int32_t position, const RValue* value);
    // A marked element's nested structure is not destroyed here.
    void Delete(int32_t position);
    RValue* GetItem(int32_t position) const {
        return (position >= 0 && position < m_count) ? &m_slots[position] : nullptr;
    }
    // The lowest position of an equal element (ds precision), or -1.
    int32_t FindIndex(const RValue* value) const;
    // Ascending is stable; descending puts equal elements in reverse order.
    void Sort(bool ascending);
    void Shuffle();
    int32_t Size() const { return m_count; }
    bool Empty() const { return m_count == 0; }
    int32_t Capacity() const { return m_capacity; }
    // Under DsMutex: destroys the structures marked elements name, then every
    // element becomes undefined; the storage stays.
    void Clear();
    // Null clears. Marks are copied, so both lists name the same structures.
    void Copy(const CDS_List* source);
    char* Write() const;
    // Identifier 301 or 302; clears (destroying nested structures) only once
    // the whole text has been read.
    bool Read(const char* text, bool legacy, std::string* why = nullptr);

    void MarkValues(void (*mark)(const RValue*, uint32_t*, int32_t), uint32_t* bitmap,
                    int32_t bitCount) const;

    // Set while Clear runs, so that a structure met again through marks is
    // left alone instead of destroyed under its own clearing.
    bool Clearing() const { return m_clearing; }

private:
    // Add with the assignment rule, growing the storage first when full.
    void AddCopy(const RValue* value);
    bool GrowTo(int64_t capacity);
    // Destroys what marked elements name and releases every element; the
    // elements become undefined unless the storage is about to be freed.
    void ReleaseElements(bool keepSlots);

    int32_t m_count = 0;
    int32_t m_capacity = 0;
    DsSlots m_slots;
    bool m_clearing = false;
};

// Destroys the nested structure a marked value names (map mark first), if it
// is alive and not being cleared.
void DsDestroyMarked(const RValue* value);
