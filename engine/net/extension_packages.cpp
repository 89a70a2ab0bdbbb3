// The extension records and the "EXTN" chunk.
//
// Chunk layout (u32 little-endian words; offsets count from the start of the
// file, 0 = absent; a text offset points at a NUL-terminated text):
//   header:   package count P, P package record offsets
//   package:  name 1, name 2, name 3 text offsets, file count F, F file offsets
//   file:     file name, finalisation name, initialisation name text offsets,
//             kind, function count N, N function record offsets
//   function: name text offset, id, kind, return type, external name text
//             offset, argument count A, A argument types
// Records may lie anywhere in the image. Each is checked to lie inside it
// before it is read, and the records reached in all must fit in the image
// once over, so a chunk whose offsets point back at the same records cannot
// make the loader do (or allocate) more than the file could describe.
#include "engine/net/extension_packages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/runtime/data_view.h"

CExtensions Extensions;

namespace {

constexpr size_t kWord = 4;
constexpr size_t kPackageHead = 4 * kWord;
constexpr size_t kFileHead = 5 * kWord;
constexpr size_t kFunctionHead = 6 * kWord;

class ChunkReader {
public:
    explicit ChunkReader(CDataView& view) : m_view(view) {}

    bool Read(std::vector<std::unique_ptr<CExtensionPackage>>* packages) {
        const size_t begin = m_view.ChunkBegin();
        const uint32_t count = m_view.ListCount(begin, kWord, "package count");
        if (m_view.Failed()) return false;
        packages->resize(count);
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t at = m_view.U32(begin + kWord + i * kWord, "package offset");
            if (at == 0) continue;
            auto package = std::make_unique<CExtensionPackage>();
            if (!ReadPackage(at, package.get())) return false;
            (*packages)[i] = std::move(package);
        }
        return !m_view.Failed();
    }

private:
    // A record of head bytes followed by count words, inside the image and
    // within what the image could hold once over.
    // The head alone is checked first (tally false), then the whole record.
    bool Record(uint32_t at, size_t head, uint32_t count, const char* field, bool tally = true) {
        const uint64_t size = head + uint64_t{count} * kWord;
        if (tally) m_bytesReached += size;
        if (!m_view.InImage(at, size) || m_bytesReached > m_view.ImageSize())
            return m_view.Fail(field, "record at %u with %u entries does not fit in the file", at,
                               count);
        return true;
    }

    ExtensionText Text(size_t at, const char* field) {
        const uint32_t offset = m_view.U32(at, field);
        const char* text = m_view.String(offset, field);
        return text ? ExtensionText(text) : std::nullopt;
    }

    bool ReadPackage(uint32_t at, CExtensionPackage* package) {
        if (!Record(at, kPackageHead, 0, "package record", false)) return false;
        package->name1 = Text(at, "package name");
        package->name2 = Text(at + kWord, "package name 2");
        package->name3 = Text(at + 2 * kWord, "package name 3");
        const uint32_t count = m_view.U32(at + 3 * kWord, "file count");
        if (m_view.Failed() || !Record(at, kPackageHead, count, "package files")) return false;
        package->files.resize(count);
        for (uint32_t j = 0; j < count; ++j) {
            package->files[j] = std::make_unique<CExtensionFile>();
            const uint32_t file = m_view.U32(at + kPackageHead + j * kWord, "file offset");
            if (file != 0 && !ReadFile(file, package->files[j].get())) return false;
        }
        return !m_view.Failed();
    }

    bool ReadFile(uint32_t at, CExtensionFile* file) {
        if (!Record(at, kFileHead, 0, "file record", false)) return false;
        file->fileName = Text(at, "file name");
        file->finalName = Text(at + kWord, "finalisation name");
        file->initName = Text(at + 2 * kWord, "initialisation name");
        file->kind = m_view.I32(at + 3 * kWord, "file kind");
        const uint32_t count = m_view.U32(at + 4 * kWord, "function count");
        if (m_view.Failed() || !Record(at, kFileHead, count, "file functions")) return false;
        file->functions.resize(count);
        for (uint32_t k = 0; k < count; ++k) {
            file->functions[k] = std::make_unique<CExtensionFunction>();
            const uint32_t function = m_view.U32(at + kFileHead + k * kWord, "function offset");
            if (function == 0)
                return m_view.Fail("function offset", "function %u of a file has no record", k);
            if (!ReadFunction(function, file->functions[k].get())) return false;
        }
        return !m_view.Failed();
    }

    bool ReadFunction(uint32_t at, CExtensionFunction* f) {
        if (!Record(at, kFunctionHead, 0, "function record", false)) return false;
        f->name = Text(at, "function name");
        f->id = m_view.I32(at + kWord, "function id");
        f->kind = m_view.I32(at + 2 * kWord, "function kind");
        f->returnType = m_view.I32(at + 3 * kWord, "return type");
        f->externalName = Text(at + 4 * kWord, "external name");
        const uint32_t count = m_view.U32(at + 5 * kWord, "argument count");
        if (m_view.Failed() || !Record(at, kFunctionHead, count, "argument types")) return false;
        f->argumentCount = static_cast<int32_t>(count);
        // Types past the sixteenth are read and dropped.
        for (uint32_t i = 0; i < count; ++i)
            f->SetArgType(static_cast<int32_t>(i),
                          m_view.I32(at + kFunctionHead + i * kWord, "argument type"));
        return !m_view.Failed();
    }

    CDataView& m_view;
    uint64_t m_bytesReached = 0;
};

}  // namespace

CExtensionFunction::CExtensionFunction() {
    for (int32_t& t : argumentTypes) t = EXTENSION_TYPE_REAL;
}

int32_t CExtensionFunction::GetArgType(int32_t i) const {
    return i >= 0 && i < EXTENSION_MAX_ARGUMENT_TYPES ? argumentTypes[i] : EXTENSION_TYPE_REAL;
}

void CExtensionFunction::SetArgType(int32_t i, int32_t type) {
    if (i >= 0 && i < EXTENSION_MAX_ARGUMENT_TYPES) argumentTypes[i] = type;
}

CExtensionPackage::CExtensionPackage() {
    char name[16];
    std::snprintf(name, sizeof name, "temp%d", std::rand() % 999);
    name1 = name;
}

CExtensionFunction* CExtensionPackage::FindFunctionByName(const char* name) const {
    if (!name) return nullptr;
    for (const auto& file : files)
        for (const auto& f : file->functions)
            if (f->name && *f->name == name) return f.get();
    return nullptr;
}

CExtensionFunction* CExtensionPackage::FindFunctionById(int32_t id) const {
    for (const auto& file : files)
        for (const auto& f : file->functions)
            if (f->id == id) return f.get();
    return nullptr;
}

bool Extension_LoadChunk(CDataView& view) {
    Extension_Reset();
    std::vector<std::unique_ptr<CExtensionPackage>> packages;
    if (!ChunkReader(view).Read(&packages)) return false;
    Extensions.packages = std::move(packages);
    return true;
}

void Extension_Reset() {
    Extensions = CExtensions{};
}
