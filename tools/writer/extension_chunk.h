// The "EXTN" chunk: native extension packages.
//
//   u32 package count P, P package offsets (0: no package)
//   package:  name 1, name 2, name 3 (string refs, 0 absent), u32 file count
//             F, F file offsets (0: an empty file)
//   file:     file name, finalisation name, initialisation name (string
//             refs), u32 kind, u32 function count N, N function offsets
//   function: name (string ref), u32 id, u32 kind, u32 return type (1 text,
//             2 real), external name (string ref), u32 argument count A,
//             A argument types (1 text, 2 real)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/writer/chunk_list.h"

namespace vtwriter {

struct ExtensionFunctionDesc {
    std::string name;
    uint32_t id = 0;
    uint32_t kind = 12;
    uint32_t returnType = 2;
    std::string externalName;
    std::vector<uint32_t> argumentTypes;
};

struct ExtensionFileDesc {
    std::string fileName;
    std::optional<std::string> finalName;
    std::optional<std::string> initName;
    uint32_t kind = 1;
    std::vector<ExtensionFunctionDesc> functions;
};

struct ExtensionPackageDesc {
    std::optional<std::string> name1;
    std::optional<std::string> name2;
    std::optional<std::string> name3;
    std::vector<std::optional<ExtensionFileDesc>> files;
};

Chunk ExtensionChunk(std::vector<std::optional<ExtensionPackageDesc>> packages);

}  // namespace vtwriter
