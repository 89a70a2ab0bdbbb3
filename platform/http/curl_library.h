// libcurl opened on first use. Linking it would load it and the two dozen
// libraries it needs (TLS, Kerberos, LDAP, SSH...) at every start of the
// runner, though most runs never make a request; the HTTP client asks for it
// when its first transfer starts.
#pragma once

#include <curl/curl.h>

#include <string>

// The entry points the HTTP client calls, each as libcurl declares it.
struct CurlLibrary {
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_multi_init) multi_init = nullptr;
    decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&curl_multi_perform) multi_perform = nullptr;
    decltype(&curl_multi_info_read) multi_info_read = nullptr;
    decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
};

// The library, opened and globally initialised once per process (later calls
// answer the first one's outcome); null with a reason when it cannot be had.
// Never closed: a library with TLS state is not safely unloaded.
const CurlLibrary* CurlLibrary_Get(std::string* error);
