#include "Platform/Net/CurlLibrary.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace pf {

namespace {

// The soname of Debian's OpenSSL flavour, the one the -dev package links.
constexpr const char* kCurlObject = "libcurl.so.4";

std::atomic<bool> g_curlLoaded{false};

[[noreturn]] void CurlMissing(const char* what)
{
    const char* why = dlerror();
    std::fprintf(stderr, "cannot load %s: %s\n", what, why != nullptr ? why : "not found");
    std::abort();
}

CCurlLibrary LoadCurl()
{
    void* handle = dlopen(kCurlObject, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        CurlMissing(kCurlObject);
    }
    CCurlLibrary library;
#define ORVIA_CURL_RESOLVE(name)                                                                                       \
    library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, #name));                                     \
    if (library.name == nullptr) {                                                                                     \
        CurlMissing(#name);                                                                                            \
    }
    ORVIA_CURL_FUNCTIONS(ORVIA_CURL_RESOLVE)
#undef ORVIA_CURL_RESOLVE
    // Once per process, before any handle, as libcurl asks; the handle stays
    // open to the end: the shared client's thread may outlive every caller.
    library.curl_global_init(CURL_GLOBAL_DEFAULT);
    g_curlLoaded.store(true, std::memory_order_release);
    return library;
}

} // namespace

const CCurlLibrary& CurlLibrary()
{
    static const CCurlLibrary library = LoadCurl();
    return library;
}

bool IsCurlLoaded() { return g_curlLoaded.load(std::memory_order_acquire); }

} // namespace pf
