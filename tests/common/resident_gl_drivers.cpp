// Under the leak checker, Mesa's DRI drivers stay loaded once loaded.
//
// A GLX display loads its DRI driver (swrast_dri.so) and closes it again
// when the last context on that display goes. The driver keeps allocations
// of its own reachable only from its globals; once it is unloaded those
// globals are no longer scanned, and LeakSanitizer reports the allocations
// as leaked from an "<unknown module>" that no suppression can name. This
// test-only dlclose keeps any library of Mesa's driver folder resident (its
// count is dropped but it is never unloaded, as with RTLD_NODELETE), so its
// state is judged like every other system library's (tests/lsan.supp).
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VT_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VT_LEAK_CHECKED 1
#endif

#ifdef VT_LEAK_CHECKED
#include <dlfcn.h>
#include <link.h>

#include <cstring>

extern "C" int dlclose(void* handle) {
    using Close = int (*)(void*);
    static const Close next = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "dlclose"));
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name &&
        std::strstr(map->l_name, "/dri/"))
        return 0;
    return next(handle);
}
#endif
#undef VT_LEAK_CHECKED
