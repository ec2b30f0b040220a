#pragma once

#include <initializer_list>
#include <mutex>

// A function of a shared library loaded at run time, and where its address goes.
struct LoadedFunction
{
    const char *Name;
    void **Address;
};

// Loads the shared library ASoname and looks up AFunctions in it. A library or function that is
// missing ends the program with the loader's reason, as a linked library missing at start would:
// nothing the program does can go on without it. Call it once, before any of the functions.
void LoadLibraryFunctions(const char *ASoname, std::initializer_list<LoadedFunction> AFunctions);

// A table of a library's functions declares a field for each (TROVEX_LOADED_FIELD) and a
// Load() that hands LoadLibraryFunctions an entry for each (TROVEX_LOADED_ENTRY), then does any
// set-up the library needs before its first call.
#define TROVEX_LOADED_FIELD(AName) decltype(&::AName) AName = nullptr;
#define TROVEX_LOADED_ENTRY(AName) LoadedFunction{#AName, reinterpret_cast<void **>(&AName)},

// The one table of TFunctions, loaded on first use; safe from any thread.
template <typename TFunctions>
const TFunctions &LoadedFunctions()
{
    static TFunctions functions;
    static std::once_flag once;
    std::call_once(once, [] { functions.Load(); });
    return functions;
}
