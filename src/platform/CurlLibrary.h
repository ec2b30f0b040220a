#pragma once

// libcurl's API for the program's own code: include this, not <curl/curl.h>. libcurl is loaded
// when the first transfer, handle or cookie share needs it (CurlLibrary.cpp), not when the
// program starts: it and the libraries it loads (TLS, Kerberos, LDAP, SSH, ...) take more
// start-up time than the rest of trovex-cli together, and --help, --version, a mistyped option
// or a window that fetches nothing yet never use them.

#include <curl/curl.h>

// The functions whose last argument may be of any type are called straight through the loaded
// library's own, with the arguments as written; the others are defined in CurlLibrary.cpp.
decltype(&curl_easy_setopt) LoadedCurlEasySetopt();
decltype(&curl_easy_getinfo) LoadedCurlEasyGetinfo();
decltype(&curl_share_setopt) LoadedCurlShareSetopt();

#undef curl_easy_setopt
#undef curl_easy_getinfo
#undef curl_share_setopt
#define curl_easy_setopt(handle, option, value) LoadedCurlEasySetopt()(handle, option, value)
#define curl_easy_getinfo(handle, info, value) LoadedCurlEasyGetinfo()(handle, info, value)
#define curl_share_setopt(share, option, value) LoadedCurlShareSetopt()(share, option, value)
