// The ds text form: value encoding and decoding, the hexadecimal text, and
// the checks a text from outside must pass.
#include "engine/support/ds_text.h"

#include <cstring>

#include "engine/runtime/console.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/ref_array.h"
#include "engine/runtime/string_values.h"
#include "engine/support/ds_storage.h"

namespace {

// The kind word comes first and decides what follows; the Current branch of ValueAt reads the same
// layout. Arrays nest by recursion: one row of two reals is the array kind, row count 1, length 2,
// then two pairs of kind and number.
void WriteValueTo(CByteStream& s, const RValue* v) {
    s.WriteInteger(static_cast<int32_t>(v->kind));
    switch (v->kind) {
        case VALUE_REAL:
        case VALUE_BOOL:
            s.WriteReal(v->val);
            break;
        case VALUE_STRING:
            s.WriteString(v->pString ? v->pString->m_Text : nullptr);
            break;
        case VALUE_ARRAY: {
            const RefArray* a = v->pArray;
            const int32_t rows = a ? a->m_RowCount : 0;
            s.WriteInteger(rows);
            for (int32_t r = 0; r < rows; ++r) {
                const ArrayRow& row = a->m_Rows[r];
                // A row without an element block is written with length 0 whatever m_Length says,
                // so the loop does not index a null pointer.
                const int32_t n = row.m_Elements ? row.m_Length : 0;
                s.WriteInteger(n);
                for (int32_t c = 0; c < n; ++c) WriteValueTo(s, &row.m_Elements[c]);
            }
            break;
        }
        case VALUE_PTR:
        case VALUE_INT64:
            s.WriteInt64(v->v64);
            break;
        case VALUE_UNDEFINED:
            break;
        case VALUE_INT32:
            s.WriteInteger(v->v32);
            break;
        default:
            // The kind word is already written and no payload follows. The reader's default case
            // also takes just that word, so the values after it stay aligned.
            ReleaseConsole.Output("Attempting to WriteValue for unsupported type %d\n",
                                  static_cast<int32_t>(v->kind));
            break;
    }
}

// Kinds whose zero payload is a sound value: an older text may name them
// without a payload. Anything else (objects, pointers, vectors, marked
// numbers) would be a reference to nothing and reads as undefined.
bool ZeroPayloadIsSound(uint32_t kind) {
    switch (kind) {
        case VALUE_REAL:
        case VALUE_UNDEFINED:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
            return true;
        default:
            return false;
    }
}

}  // namespace

// The legacy flag outranks the identifier. Without it, a stack text with 101 is read as Older and
// one with 102 as Current.
DsGeneration DsGenerationOf(int32_t id, int32_t olderId, bool legacy) {
    if (legacy) return DsGeneration::Legacy;
    return id == olderId ? DsGeneration::Older : DsGeneration::Current;
}

DsTextWriter::DsTextWriter(int32_t id) {
    m_stream.WriteInteger(id);
}

void DsTextWriter::Value(const RValue* value) {
    WriteValueTo(m_stream, value);
}

char* DsTextWriter::Finish() const {
    return m_stream.ToHex();
}

DsTextReader::DsTextReader(const char* text) {
    m_stream.FromHex(text);
    m_stream.SetPosition(0);
}

// The first reason is kept, as it names the place where decoding broke off. The result is false so
// that callers can return the call itself.
bool DsTextReader::Fail(const std::string& why) {
    if (m_error.empty()) m_error = why;
    return false;
}

// The result is true even for a short text: callers judge the identifier, and 0 matches neither a
// stack nor a queue.
bool DsTextReader::Id(int32_t* id) {
    // A text too short for an identifier names no structure.
    *id = Left() >= 4 ? m_stream.ReadInteger() : 0;
    return true;
}

bool DsTextReader::Int(int32_t* value) {
    return Field32(value, "the text ends inside a header field");
}

bool DsTextReader::Field32(int32_t* value, const char* cut) {
    *value = 0;
    // Only a cut inside a field is an error. A text that ends just before one reads as zeros from
    // there on, so an identifier alone gives an empty stack or queue.
    if (Left() == 0) return true;  // past the end: 0
    if (Left() < 4) return Fail(cut);
    *value = m_stream.ReadInteger();
    return true;
}

bool DsTextReader::Field64(int64_t* value) {
    *value = 0;
    if (Left() == 0) return true;
    if (Left() < 8) return Fail("the text ends inside a number");
    *value = m_stream.ReadInt64();
    return true;
}

// The eight bytes are read as an integer and copied bit for bit, because a cast would convert the
// number instead.
bool DsTextReader::FieldReal(double* value) {
    int64_t bits = 0;
    if (!Field64(&bits)) return false;
    std::memcpy(value, &bits, sizeof *value);
    return true;
}

bool DsTextReader::Count(int32_t* count, int64_t minBytes, const char* what) {
    if (!Int(count)) return false;
    if (*count < 0) return Fail(std::string("negative ") + what);
    return Fits(*count, minBytes, what);
}

// minBytes is the least one item can take and must not be 0. With 40 bytes left and 4 an item, 10
// items pass and 11 fail, before memory is requested for them. Dividing avoids the overflow a
// product could have.
bool DsTextReader::Fits(int64_t count, int64_t minBytes, const char* what) {
    if (count > Left() / minBytes) return Fail(std::string(what) + " larger than the text holds");
    return true;
}

bool DsTextReader::Value(RValue* out, DsGeneration generation) {
    // ValueAt returns without writing out for undefined and unsupported kinds, so out has to be
    // undefined beforehand.
    out->ReleaseAndClear();
    return ValueAt(out, generation, 0);
}

bool DsTextReader::StringAt(RValue* out, bool emptyForNone) {
    const int64_t start = m_stream.GetPosition();
    int32_t n = 0;
    if (!Field32(&n, "the text ends inside a string length")) return false;
    if (n < 0 || n > Left()) {
        m_stream.SetPosition(start);
        return Fail("a string longer than the text holds");
    }
    if (n == 0) {
        MakeStringValue(out, emptyForNone ? "" : nullptr);
        return true;
    }
    // The bytes may hold a zero: the text ends there, as the writer's would.
    std::string text(reinterpret_cast<const char*>(m_stream.GetData() + m_stream.GetPosition()),
                      static_cast<size_t>(n));
    // The position passes all n bytes even when the string stops at a zero: a length of 5 over a,
    // b, zero, c, d gives "ab", and the next value starts after d.
    m_stream.SetPosition(m_stream.GetPosition() + n);
    MakeStringValue(out, text.c_str());
    return true;
}

bool DsTextReader::ArrayAt(RValue* out, DsGeneration generation, int depth) {
    // The outermost array has depth 0 and each nesting adds 1. The limit bounds the recursion
    // between ArrayAt and ValueAt, whose depth the text decides.
    if (depth >= kMaxArrayDepth) return Fail("arrays nested too deep");
    int32_t rows = 0;
    if (!Count(&rows, 4, "array row count")) return false;
    out->flags = 0;
    out->kind = VALUE_ARRAY;
    // The array belongs to out from here on, so when a later row fails, releasing out also reaches
    // the part already built.
    out->pArray = CreateArray(out);
    RefArray* a = out->pArray;
    if (rows == 0) return true;
    a->m_Rows = static_cast<ArrayRow*>(
        MemoryManager::Alloc(sizeof(ArrayRow) * static_cast<size_t>(rows), __FILE__, __LINE__, true));
    if (!a->m_Rows) return Fail("no memory for an array");
    // The rows were allocated zero-filled and so have no elements yet, which lets the count cover
    // rows that are still to be read.
    a->m_RowCount = rows;
    for (int32_t r = 0; r < rows; ++r) {
        int32_t n = 0;
        if (!Count(&n, MinValueBytes(generation), "array row length")) return false;
        if (n == 0) continue;
        ArrayRow& row = a->m_Rows[r];
        row.m_Elements = static_cast<RValue*>(MemoryManager::Alloc(
            sizeof(RValue) * static_cast<size_t>(n), __FILE__, __LINE__, true));
        if (!row.m_Elements) return Fail("no memory for an array");
        // Zero-filled elements are numbers; the length counts them as made.
        row.m_Length = n;
        for (int32_t c = 0; c < n; ++c) {
            // ValueAt does not clear its target; without this an element of kind undefined would
            // stay the number 0.
            row.m_Elements[c].SetCleared();
            if (!ValueAt(&row.m_Elements[c], generation, depth + 1)) return false;
        }
    }
    return true;
}

bool DsTextReader::ValueAt(RValue* out, DsGeneration generation, int depth) {
    int32_t word = 0;
    if (!Field32(&word, "the text ends inside a kind word")) return false;
    const auto kind = static_cast<uint32_t>(word);
    switch (generation) {
        case DsGeneration::Legacy: {
            double ignored = 0.0;  // the number is kept only as the text below
            // The kind word plays no part here: each legacy value is a word, a number and a
            // string, and comes back as a string.
            if (!FieldReal(&ignored)) return false;
            return StringAt(out, true);
        }
        case DsGeneration::Older:
            if (kind == VALUE_REAL) {
                double d = 0.0;
                if (!FieldReal(&d)) return false;
                *out = RValue::Real(d);
                return true;
            }
            if (kind == VALUE_STRING) return StringAt(out, false);
            if (kind == VALUE_ARRAY) return ArrayAt(out, generation, depth);
            // In this generation only reals, strings and arrays carry a payload. A lone
            // VALUE_INT32 word gives the integer 0, while a kind that fails this test leaves out
            // undefined.
            if (ZeroPayloadIsSound(kind)) {
                out->v64 = 0;
                out->flags = 0;
                out->kind = kind;
            }
            return true;
        case DsGeneration::Current:
            break;
    }
    switch (kind) {
        case VALUE_REAL:
        case VALUE_BOOL: {
            double d = 0.0;
            if (!FieldReal(&d)) return false;
            // The fields are set one by one to keep the kind that was read; RValue::Real would
            // turn a boolean into a plain number.
            out->val = d;
            out->flags = 0;
            out->kind = kind;
            return true;
        }
        case VALUE_STRING:
            return StringAt(out, true);
        case VALUE_ARRAY:
            return ArrayAt(out, generation, depth);
        case VALUE_PTR:
        case VALUE_INT64: {
            int64_t n = 0;
            if (!Field64(&n)) return false;
            // A pointer read back would point at nothing: it stays a number.
            *out = RValue::Int64(n);
            return true;
        }
        case VALUE_UNDEFINED:
            return true;
        case VALUE_INT32: {
            int32_t n = 0;
            if (!Field32(&n, "the text ends inside a number")) return false;
            *out = RValue::Int32(n);
            return true;
        }
        default:
            ReleaseConsole.Output("Attempting to ReadValue for unsupported type %d\n",
                                  static_cast<int32_t>(kind));
            return true;
    }
}

// For stacks and queues the closing words of the message hold because Read decodes into a separate
// block and replaces the contents only once that has succeeded.
void DsTextRefused(const char* builtin, const char* what, const std::string& why) {
    if (why.empty()) return;  // another structure's text: refused without a word
    ReleaseConsole.Output("%s: %s; the %s is unchanged\n", builtin, why.c_str(), what);
}
