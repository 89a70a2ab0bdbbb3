// The "EXTN" chunk (layout in extension_chunk.h).
#include "tools/writer/extension_chunk.h"

#include "tools/writer/context.h"

namespace vtwriter {

namespace {

void WriteFunction(Context& c, const ExtensionFunctionDesc& f) {
    c.StrRef(f.name);
    c.out.U32(f.id);
    c.out.U32(f.kind);
    c.out.U32(f.returnType);
    c.StrRef(f.externalName);
    // The count comes before the types so a reader knows where the record ends: a function with
    // two arguments takes eight words, six fixed and two types.
    c.out.U32(static_cast<uint32_t>(f.argumentTypes.size()));
    for (uint32_t t : f.argumentTypes) c.out.U32(t);
}

void WriteFile(Context& c, const ExtensionFileDesc& file) {
    c.StrRef(file.fileName);
    // An absent name still takes its word, written as 0, so later fields keep their offsets.
    c.OptStrRef(file.finalName);
    c.OptStrRef(file.initName);
    c.out.U32(file.kind);
    // Functions are plain values, so this list has no gaps; package files are optional and go
    // through WriteList, where an absent one gets offset 0.
    WriteDenseList(c, file.functions, "extension function",
                   [&c](const ExtensionFunctionDesc& f, int) { WriteFunction(c, f); });
}

void WritePackage(Context& c, const ExtensionPackageDesc& p) {
    c.OptStrRef(p.name1);
    c.OptStrRef(p.name2);
    c.OptStrRef(p.name3);
    WriteList(c, p.files, "extension file",
              [&c](const ExtensionFileDesc& f, int) { WriteFile(c, f); });
}

}  // namespace

Chunk ExtensionChunk(std::vector<std::optional<ExtensionPackageDesc>> packages) {
    // The closure owns the packages, since it runs after this function has returned.
    return Chunk{"EXTN", [packages = std::move(packages)](Context& c) {
                     WriteList(c, packages, "extension package",
                               [&c](const ExtensionPackageDesc& p, int) { WritePackage(c, p); });
                 }};
}

}  // namespace vtwriter
