/*
 * Resolves a shared library's functions at run time with dlopen and dlsym, ending the process at
 * the first failure.
 */
#include "platform/LoadedLibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void LoadFailed(const char *ASoname)
{
    std::fprintf(stderr, "cannot load %s: %s\n", ASoname, dlerror());
    std::_Exit(127);
}

}

void LoadLibraryFunctions(const char *ASoname, std::initializer_list<LoadedFunction> AFunctions)
{
    // RTLD_LAZY binds each function at its first call; RTLD_LOCAL keeps this library's symbols
    // from resolving other libraries' references.
    void *library = dlopen(ASoname, RTLD_LAZY | RTLD_LOCAL);
    if (!library)
        LoadFailed(ASoname);
    for (const LoadedFunction &function : AFunctions) {
        *function.Address = dlsym(library, function.Name);
        if (!*function.Address)
            LoadFailed(ASoname);
    }
}
