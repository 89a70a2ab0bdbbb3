// A named resource table: parallel slots of owned objects and their names.
// Indices are stable: deleting empties a slot and never shifts the others,
// and additions always append, so a deleted index is never reused. A
// missing index reads as "<undefined>" and finds give the lowest index whose
// slot holds an object with exactly that name (-1 when none).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/runtime/data_view.h"

template <typename T>
class ResourceTable {
public:
    int32_t Count() const { return static_cast<int32_t>(m_slots.size()); }
    bool Exists(int32_t index) const { return Data(index) != nullptr; }
    T* Data(int32_t index) const {
        if (index < 0 || index >= Count()) return nullptr;
        return m_slots[static_cast<size_t>(index)].object.get();
    }
    const char* GetName(int32_t index) const {
        if (!Exists(index)) return "<undefined>";
        return m_slots[static_cast<size_t>(index)].name.c_str();
    }
    int32_t Find(const char* name) const {
        if (!name) return -1;
        for (size_t i = 0; i < m_slots.size(); ++i)
            if (m_slots[i].object && m_slots[i].name == name) return static_cast<int32_t>(i);
        return -1;
    }
    // Appends a slot named <prefix><index>; returns the index.
    int32_t Append(std::unique_ptr<T> object, const char* prefix) {
        const int32_t index = Count();
        char name[256];
        std::snprintf(name, sizeof name, "%s%d", prefix, index);
        return AppendNamed(std::move(object), name);
    }
    int32_t AppendNamed(std::unique_ptr<T> object, std::string name) {
        m_slots.push_back(Slot{std::move(object), std::move(name)});
        return Count() - 1;
    }
    // Replaces slot index (inside the table) by object and name.
    void Set(int32_t index, std::unique_ptr<T> object, std::string name) {
        Slot& s = m_slots[static_cast<size_t>(index)];
        s.object = std::move(object);
        s.name = std::move(name);
    }
    // Replaces the object of a slot and keeps its name.
    void Replace(int32_t index, std::unique_ptr<T> object) {
        m_slots[static_cast<size_t>(index)].object = std::move(object);
    }
    bool Delete(int32_t index) {
        if (!Exists(index)) return false;
        Slot& s = m_slots[static_cast<size_t>(index)];
        s.object.reset();
        s.name.clear();
        return true;
    }
    // Drops the last slot (an addition that failed).
    void PopBack() {
        if (!m_slots.empty()) m_slots.pop_back();
    }
    void Resize(size_t count) { m_slots.resize(count); }
    void Clear() {
        m_slots.clear();
        m_slots.shrink_to_fit();
    }
    // Replaces the table by a chunk's list (u32 count, count u32 record
    // offsets, 0 = empty slot): make (view, record) reads a record of at
    // least minSize bytes into a new object, or gives null with the view's
    // error. what names the fields in errors ("path" -> "path count" ...).
    // On failure the table is left empty.
    template <typename Make>
    bool LoadList(CDataView& v, size_t minSize, const std::string& what, Make make) {
        Clear();
        const size_t body = v.ChunkBegin();
        const uint32_t count = v.ListCount(body, 4, (what + " count").c_str());
        if (v.Failed()) return false;
        Resize(count);
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t record = v.RecordAt(
                v.U32(body + 4 + 4 * size_t{i}, (what + " offset").c_str()), minSize, what.c_str());
            if (v.Failed()) break;
            if (record == 0) continue;
            const char* name =
                v.String(v.U32(record, (what + " name").c_str()), (what + " name").c_str());
            std::unique_ptr<T> object = make(v, record);
            if (!object || v.Failed()) break;
            Set(static_cast<int32_t>(i), std::move(object), name ? name : "");
        }
        if (!v.Failed()) return true;
        Clear();
        return false;
    }

    template <typename F>
    void ForEach(F&& f) const {
        for (const Slot& s : m_slots)
            if (s.object) f(*s.object);
    }

private:
    struct Slot {
        std::unique_ptr<T> object;
        std::string name;
    };
    std::vector<Slot> m_slots;
};
