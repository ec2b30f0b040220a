/*
 * Loads libcurl by its soname and forwards the program's libcurl calls to it. One X-macro lists
 * every function used: it yields both a pointer field per function in CurlFunctions and the table
 * that LoadLibraryFunctions fills, so a name added to the list gets both. Curl fetches the loaded
 * set through LoadedFunctions, and each wrapper below calls through its pointer. The three
 * variadic functions are not wrapped; their pointers are handed out for the header's macros.
 */
#include "platform/CurlLibrary.h"

#include "platform/LoadedLibrary.h"

#ifndef TROVEX_CURL_LIBRARY
#error "TROVEX_CURL_LIBRARY names the libcurl shared library to load (its soname)"
#endif

// Every function of libcurl the program calls.
#define TROVEX_CURL_FUNCTIONS(X)                      \
    X(curl_global_init)                               \
    X(curl_easy_init)                                 \
    X(curl_easy_cleanup)                              \
    X(curl_easy_reset)                                \
    X(curl_easy_setopt)                               \
    X(curl_easy_getinfo)                              \
    X(curl_easy_strerror)                             \
    X(curl_multi_init)                                \
    X(curl_multi_cleanup)                             \
    X(curl_multi_add_handle)                          \
    X(curl_multi_remove_handle)                       \
    X(curl_multi_perform)                             \
    X(curl_multi_poll)                                \
    X(curl_multi_info_read)                           \
    X(curl_slist_append)                              \
    X(curl_slist_free_all)                            \
    X(curl_share_init)                                \
    X(curl_share_cleanup)                             \
    X(curl_share_setopt)

namespace {

struct CurlFunctions {
    TROVEX_CURL_FUNCTIONS(TROVEX_LOADED_FIELD)

    void Load()
    {
        // The pointers are filled first, since curl_global_init itself is called through one of
        // them.
        LoadLibraryFunctions(TROVEX_CURL_LIBRARY, {TROVEX_CURL_FUNCTIONS(TROVEX_LOADED_ENTRY)});
        // Before any other call, and once: libcurl's global set-up is not safe on two threads.
        curl_global_init(CURL_GLOBAL_DEFAULT);
    }
};

// Every wrapper goes through here, so whichever libcurl call comes first is the one that has the
// library loaded.
const CurlFunctions &Curl()
{
    return LoadedFunctions<CurlFunctions>();
}

}

// libcurl's own functions, each handing its arguments to the loaded library's.

CURL *curl_easy_init()
{
    return Curl().curl_easy_init();
}

void curl_easy_cleanup(CURL *AEasy)
{
    Curl().curl_easy_cleanup(AEasy);
}

void curl_easy_reset(CURL *AEasy)
{
    Curl().curl_easy_reset(AEasy);
}

const char *curl_easy_strerror(CURLcode ACode)
{
    return Curl().curl_easy_strerror(ACode);
}

CURLM *curl_multi_init()
{
    return Curl().curl_multi_init();
}

CURLMcode curl_multi_cleanup(CURLM *AMulti)
{
    return Curl().curl_multi_cleanup(AMulti);
}

CURLMcode curl_multi_add_handle(CURLM *AMulti, CURL *AEasy)
{
    return Curl().curl_multi_add_handle(AMulti, AEasy);
}

CURLMcode curl_multi_remove_handle(CURLM *AMulti, CURL *AEasy)
{
    return Curl().curl_multi_remove_handle(AMulti, AEasy);
}

CURLMcode curl_multi_perform(CURLM *AMulti, int *ARunning)
{
    return Curl().curl_multi_perform(AMulti, ARunning);
}

CURLMcode curl_multi_poll(CURLM *AMulti, curl_waitfd AExtra[], unsigned int AExtraCount, int ATimeOut, int *ACount)
{
    return Curl().curl_multi_poll(AMulti, AExtra, AExtraCount, ATimeOut, ACount);
}

CURLMsg *curl_multi_info_read(CURLM *AMulti, int *ALeft)
{
    return Curl().curl_multi_info_read(AMulti, ALeft);
}

curl_slist *curl_slist_append(curl_slist *AList, const char *AText)
{
    return Curl().curl_slist_append(AList, AText);
}

void curl_slist_free_all(curl_slist *AList)
{
    Curl().curl_slist_free_all(AList);
}

CURLSH *curl_share_init()
{
    return Curl().curl_share_init();
}

CURLSHcode curl_share_cleanup(CURLSH *AShare)
{
    return Curl().curl_share_cleanup(AShare);
}

// A wrapper could not pass on a variadic last argument whose type depends on the option; returning
// the pointer lets each call site pass it unchanged.
decltype(&curl_easy_setopt) LoadedCurlEasySetopt()
{
    return Curl().curl_easy_setopt;
}

decltype(&curl_easy_getinfo) LoadedCurlEasyGetinfo()
{
    return Curl().curl_easy_getinfo;
}

decltype(&curl_share_setopt) LoadedCurlShareSetopt()
{
    return Curl().curl_share_setopt;
}
