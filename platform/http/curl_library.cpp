/*
 * Opens libcurl at run time and fills a table of its functions, once per process. CurlLibrary_Get
 * runs Load under a once flag; Load opens the library, looks up the entry points and initialises
 * libcurl, giving up at the stage that fails. The outcome, good or bad, stays in one static
 * LoadedCurl, so a failure is not retried and later callers get the same pointer or the same
 * reason.
 */
#include "platform/http/curl_library.h"

#include <dlfcn.h>

#include <mutex>

namespace {

struct LoadedCurl {
    CurlLibrary calls;
    bool ok = false;
    std::string error;
};

// F is deduced from the table's field, so the cast follows libcurl's own declaration. Only the
// first absent name is kept in missing.
template <class F>
bool Resolve(void* handle, const char* name, F* out, std::string* missing) {
    *out = reinterpret_cast<F>(dlsym(handle, name));
    if (!*out && missing->empty()) *missing = name;
    return *out != nullptr;
}

void Load(LoadedCurl* l) {
    // The soname of the ABI the header describes; a development link name
    // ("libcurl.so") may lead to another.
    void* handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        l->error = std::string("libcurl could not be loaded") + (why ? ": " + std::string(why) : "");
        return;
    }
    CurlLibrary& c = l->calls;
    std::string missing;
    bool ok = Resolve(handle, "curl_global_init", &c.global_init, &missing);
    // Resolve stands left of &&, so one failed lookup does not skip the later ones, while ok stays
    // false once a lookup has failed.
    ok = Resolve(handle, "curl_easy_init", &c.easy_init, &missing) && ok;
    ok = Resolve(handle, "curl_easy_setopt", &c.easy_setopt, &missing) && ok;
    ok = Resolve(handle, "curl_easy_getinfo", &c.easy_getinfo, &missing) && ok;
    ok = Resolve(handle, "curl_easy_strerror", &c.easy_strerror, &missing) && ok;
    ok = Resolve(handle, "curl_easy_cleanup", &c.easy_cleanup, &missing) && ok;
    ok = Resolve(handle, "curl_multi_init", &c.multi_init, &missing) && ok;
    ok = Resolve(handle, "curl_multi_add_handle", &c.multi_add_handle, &missing) && ok;
    ok = Resolve(handle, "curl_multi_remove_handle", &c.multi_remove_handle, &missing) && ok;
    ok = Resolve(handle, "curl_multi_perform", &c.multi_perform, &missing) && ok;
    ok = Resolve(handle, "curl_multi_info_read", &c.multi_info_read, &missing) && ok;
    ok = Resolve(handle, "curl_multi_cleanup", &c.multi_cleanup, &missing) && ok;
    ok = Resolve(handle, "curl_slist_append", &c.slist_append, &missing) && ok;
    ok = Resolve(handle, "curl_slist_free_all", &c.slist_free_all, &missing) && ok;
    if (!ok) {
        l->error = "libcurl lacks " + missing;
        return;
    }
    // curl_global_init is not thread-safe; call_once makes it once a process.
    if (c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        l->error = "libcurl could not be initialised";
        return;
    }
    l->ok = true;
}

}  // namespace

const CurlLibrary* CurlLibrary_Get(std::string* error) {
    static std::once_flag once;
    static LoadedCurl loaded;
    // Threads that arrive during the first call wait here until Load returns, so loaded can be
    // read below without a lock.
    std::call_once(once, [] { Load(&loaded); });
    if (!loaded.ok && error) *error = loaded.error;
    return loaded.ok ? &loaded.calls : nullptr;
}
