/*
 * Reuses libcurl easy handles: acquire takes the most recently released handle or makes a new one,
 * release puts a handle back on the idle list, and the destructor cleans up the idle ones.
 */
#include "cloud/core/CurlPool.h"

#include <curl/curl.h>

namespace {
// One global initialisation for the process, before the first handle.
struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};
} // namespace

CurlPool::~CurlPool()
{
    for (void* handle : FIdle)
        curl_easy_cleanup(static_cast<CURL*>(handle));
}

void* CurlPool::acquire()
{
    // This is a function-local static, so libcurl's global set-up runs once, on the first acquire,
    // before any handle is made.
    static CurlGlobal global;
    if (!FIdle.empty()) {
        CURL* handle = static_cast<CURL*>(FIdle.back());
        FIdle.pop_back();
        curl_easy_reset(handle);
        return handle;
    }
    return curl_easy_init();
}

void CurlPool::release(void* handle)
{
    if (handle)
        FIdle.push_back(handle);
}
