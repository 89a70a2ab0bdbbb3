// Native extension packages as the data file's "EXTN" chunk describes them:
// packages of files, each file a dynamic library of the game's folder whose
// functions scripts call by name (function index 500000 + the function's id),
// with an initialisation and a finalisation function run at game start and
// end. The package table is filled by the chunk and then bound, once per
// load, to the external-function table (external_library.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CDataView;
struct RValue;

using ExtensionText = std::optional<std::string>;  // absent: null

constexpr int32_t EXTENSION_TYPE_TEXT = 1;
constexpr int32_t EXTENSION_TYPE_REAL = 2;
constexpr int32_t EXTENSION_MAX_ARGUMENT_TYPES = 16;

struct CExtensionConstant {
    ExtensionText name;
    ExtensionText value;  // source text
};

struct CExtensionPackage;

struct CExtensionFunction {
    ExtensionText name;          // the script-visible name
    ExtensionText externalName;  // the symbol in the library
    int32_t kind = 0;            // 12 binds with call type 0, any other with 1
    int32_t id = 0;
    int32_t argumentCount = -1;
    int32_t argumentTypes[EXTENSION_MAX_ARGUMENT_TYPES];
    int32_t returnType = EXTENSION_TYPE_REAL;
    CExtensionPackage* package = nullptr;  // filled by the binding

    CExtensionFunction();
    // Positions above 15 read as real; writes there are ignored.
    int32_t GetArgType(int32_t i) const;
    void SetArgType(int32_t i, int32_t type);
};

struct CExtensionFile {
    ExtensionText fileName;
    int32_t kind = 0;
    ExtensionText initName;
    ExtensionText finalName;
    std::vector<std::unique_ptr<CExtensionFunction>> functions;
    std::vector<std::unique_ptr<CExtensionConstant>> constants;
};

struct CExtensionPackage {
    ExtensionText name1;  // "ZekoGames" is never bound
    ExtensionText name2;
    ExtensionText name3;
    std::vector<std::unique_ptr<CExtensionFile>> files;

    CExtensionPackage();  // name 1 "temp%d"
    // The first function over the files in order, and each file's functions
    // in order, with that name (or id); null when none.
    CExtensionFunction* FindFunctionByName(const char* name) const;
    CExtensionFunction* FindFunctionById(int32_t id) const;
};

// The package table (null entries are absent packages) and the binding
// tables made by Extension_Prepare, indexed by function id.
struct CExtensions {
    std::vector<std::unique_ptr<CExtensionPackage>> packages;
    std::vector<int32_t> externalIndex;  // -1: unbound or defining failed
    std::vector<int32_t> bindingKind;    // -1 unbound, 0 native
    std::vector<CExtensionFunction*> functionOf;
    int32_t highestId = 0;
};
extern CExtensions Extensions;

// "EXTN": replaces the package table. Every count, offset and text is checked
// against the image; a bad one fails the load with the view's error naming
// the chunk and field, and leaves the table empty.
bool Extension_LoadChunk(CDataView& view);

// Binds every function (external_define of the file's library and the
// function's symbol); a function whose library or symbol is missing stays
// callable and gives 0. Always true.
bool Extension_Prepare();
// Each file's initialisation (finalisation) function, in table and file
// order: a script of that name, else a function of the same package called
// with no arguments. False, after a fatal error report, when neither exists
// or the script fails.
bool Extension_RunInitFunctions();
bool Extension_RunFinalFunctions();
// The call of function index 500000 + id: false when the id is unbound.
bool Extension_CallFunction(int32_t id, int32_t argc, const RValue* args, RValue* result);
// Lookups over the packages in order; -1, -100 and null for nothing found.
int32_t Extension_FindFunctionId(const char* name);
int32_t Extension_GetFunctionArgCount(int32_t id);
const char* Extension_GetFunctionName(int32_t id);
// Empties the package and binding tables (a new load, tests).
void Extension_Reset();
