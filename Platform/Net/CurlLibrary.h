// libcurl, the HTTP client's transport, loaded on first use.
//
// libcurl comes only as a shared object whose archive needs libraries
// Debian ships without one (its TLS, HTTP/2, IDN and LDAP stacks), and with
// it a dozen more shared objects. The short commands of the front end never
// speak HTTP, so the client reaches libcurl through this table, filled when
// the first client or blocking fetch is made; a program that never makes
// one never maps it.
#pragma once

#include <curl/curl.h>

namespace pf {

#define ORVIA_CURL_FUNCTIONS(X)                                                                                        \
    X(curl_easy_cleanup)                                                                                               \
    X(curl_easy_getinfo)                                                                                               \
    X(curl_easy_init)                                                                                                  \
    X(curl_easy_perform)                                                                                               \
    X(curl_easy_reset)                                                                                                 \
    X(curl_easy_setopt)                                                                                                \
    X(curl_easy_strerror)                                                                                              \
    X(curl_global_init)                                                                                                \
    X(curl_multi_add_handle)                                                                                           \
    X(curl_multi_cleanup)                                                                                              \
    X(curl_multi_info_read)                                                                                            \
    X(curl_multi_init)                                                                                                 \
    X(curl_multi_perform)                                                                                              \
    X(curl_multi_poll)                                                                                                 \
    X(curl_multi_remove_handle)                                                                                        \
    X(curl_multi_wakeup)                                                                                               \
    X(curl_slist_append)                                                                                               \
    X(curl_slist_free_all)

// The functions the client calls, each typed as libcurl declares it.
struct CCurlLibrary {
#define ORVIA_CURL_MEMBER(name) decltype(&::name) name = nullptr;
    ORVIA_CURL_FUNCTIONS(ORVIA_CURL_MEMBER)
#undef ORVIA_CURL_MEMBER
};

// The table, libcurl loaded and globally initialised by the first call
// (from any thread). A system without libcurl's shared object ends the
// program with the loader's message, as it did when it was linked at start.
const CCurlLibrary& CurlLibrary();

// True once libcurl is loaded in this process (for tests of what loads it).
bool IsCurlLoaded();

} // namespace pf
