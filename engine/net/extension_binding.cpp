// Extension binding, the initialisation and finalisation functions, calls by
// function id and the lookups of the built-in registry.
#include <algorithm>
#include <cstring>

#include "engine/net/extension_packages.h"
#include "engine/net/external_library.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/string_values.h"
#include "engine/script/constants.h"
#include "engine/script/error_report.h"
#include "engine/script/scripts.h"

namespace {

// A package of this name is dropped at preparation: none of it is bound or found.
constexpr const char* kDroppedPackage = "ZekoGames";
constexpr int32_t kCallTypeOfKind12 = 0;
constexpr int32_t kFunctionKindCdecl = 12;
constexpr int32_t kNoSuchFunctionArgCount = -100;

// The size test matters before the tables are built: highestId starts at 0, so id 0 passes the
// range test while bindingKind is still empty.
bool IdBound(int32_t id) {
    return id >= 0 && id <= Extensions.highestId &&
           static_cast<size_t>(id) < Extensions.bindingKind.size() &&
           Extensions.bindingKind[id] == 0;
}

// Expects the three id tables to be sized already, since it indexes them by id unchecked. A
// negative id keeps its package link but gets no table entry; if two functions share an id, the
// later one overwrites the earlier.
void BindFunction(const CExtensionFile& file, CExtensionFunction* f, CExtensionPackage* package) {
    f->package = package;
    if (f->id < 0) return;
    Extensions.functionOf[f->id] = f;
    bool isText[EXTERNAL_MAX_ARGUMENTS + 1] = {};
    for (int32_t i = 0; i < EXTERNAL_MAX_ARGUMENTS; ++i)
        isText[i] = f->GetArgType(i) == EXTENSION_TYPE_TEXT;
    // Kind 12 gives call type 0; kind 11, for example, gives 1.
    const int32_t callType = f->kind == kFunctionKindCdecl ? kCallTypeOfKind12 : 1;
    Extensions.externalIndex[f->id] =
        External_Define(file.fileName ? file.fileName->c_str() : nullptr,
                        f->externalName ? f->externalName->c_str() : nullptr, callType,
                        f->argumentCount, isText, f->returnType == EXTENSION_TYPE_TEXT);
    // Marked bound even when External_Define returned -1: the id stays callable, and External_Call
    // answers index -1 with 0.
    Extensions.bindingKind[f->id] = 0;
}

// One pass over the files' initialisation or finalisation names.
bool RunFunctions(bool initialise) {
    for (const auto& package : Extensions.packages) {
        if (!package) continue;
        for (const auto& file : package->files) {
            const ExtensionText& name = initialise ? file->initName : file->finalName;
            if (!name || name->empty()) continue;
            // A fresh instance for each file serves as both self and other, so nothing a script
            // sets on it reaches the next file.
            CInstance blank(0.0f, 0.0f, 0, -1, false);
            RValue result;
            const int32_t script = Script_Find(name->c_str());
            // A script takes precedence over an extension function of the same name.
            if (script >= 0) {
                if (!Script_Perform(script, &blank, &blank, 0, &result, nullptr)) {
                    RaiseError(name->c_str(), true);
                    return false;
                }
                continue;
            }
            const CExtensionFunction* f = package->FindFunctionByName(name->c_str());
            if (!f) {
                std::string message = initialise ? "Could not locate initialization function "
                                                 : "Could not locate finalization function ";
                RaiseError((message + *name).c_str(), true);
                return false;
            }
            // A function defined with arguments is not called: counts must match.
            if (IdBound(f->id)) External_Call(Extensions.externalIndex[f->id], 0, nullptr, &result);
        }
    }
    return true;
}

}  // namespace

// Works in two passes: the first drops packages, adds constants and finds the highest id; the
// second binds, once the tables are large enough for every id.
bool Extension_Prepare() {
    int32_t highest = 0;
    for (auto& package : Extensions.packages) {
        if (!package) continue;
        // The slot stays as a null entry, which is why every loop over the packages tests for
        // null.
        if (package->name1 && *package->name1 == kDroppedPackage) {
            package.reset();
            continue;
        }
        for (const auto& file : package->files) {
            for (const auto& c : file->constants) {
                if (!c->name) continue;
                RValue value;
                // The value is stored as its text, not evaluated; an absent one becomes an empty
                // string.
                SetStringValue(&value, c->value ? c->value->c_str() : "");
                AddConstant(c->name->c_str(), &value);
            }
            for (const auto& f : file->functions) highest = std::max(highest, f->id);
        }
    }
    Extensions.highestId = highest;
    // Ids index directly, so a highest id of 7 needs 8 entries; gaps keep -1 and count as unbound.
    Extensions.externalIndex.assign(highest + 1, -1);
    Extensions.bindingKind.assign(highest + 1, -1);
    Extensions.functionOf.assign(highest + 1, nullptr);
    for (const auto& package : Extensions.packages) {
        if (!package) continue;
        for (const auto& file : package->files)
            for (const auto& f : file->functions) BindFunction(*file, f.get(), package.get());
    }
    return true;
}

bool Extension_RunInitFunctions() {
    return RunFunctions(true);
}

bool Extension_RunFinalFunctions() {
    return RunFunctions(false);
}

// True means only that the id was bound. A wrong argument count or a failed definition still
// returns true, with result set to 0.
bool Extension_CallFunction(int32_t id, int32_t argc, const RValue* args, RValue* result) {
    if (!IdBound(id)) return false;
    External_Call(Extensions.externalIndex[id], argc, args, result);
    return true;
}

int32_t Extension_FindFunctionId(const char* name) {
    for (const auto& package : Extensions.packages) {
        if (!package) continue;
        const CExtensionFunction* f = package->FindFunctionByName(name);
        // Only the first match in each package is considered; if its id is negative, the search
        // moves on to the next package.
        if (f && f->id >= 0) return f->id;
    }
    return -1;
}

int32_t Extension_GetFunctionArgCount(int32_t id) {
    int32_t count = kNoSuchFunctionArgCount;
    for (const auto& package : Extensions.packages) {
        if (!package) continue;
        if (const CExtensionFunction* f = package->FindFunctionById(id)) {
            count = f->argumentCount;
            // A negative count does not end the search: with -1 in one package and 3 in a later
            // one, the answer is 3. If no later package has the id, the negative count is
            // returned.
            if (count >= 0) break;
        }
    }
    return count;
}

// The pointer belongs to the function record, so it is valid only while the package table is kept.
const char* Extension_GetFunctionName(int32_t id) {
    const char* name = nullptr;
    for (const auto& package : Extensions.packages) {
        if (!package) continue;
        if (const CExtensionFunction* f = package->FindFunctionById(id)) {
            name = f->name ? f->name->c_str() : nullptr;
            // An absent or empty name lets a later package with the same id supply one.
            if (name && *name) break;
        }
    }
    return name;
}
