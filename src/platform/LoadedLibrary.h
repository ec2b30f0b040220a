#pragma once

#include <initializer_list>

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

// The entry of the field AName of AFunctions for LoadLibraryFunctions.
#define TROVEX_LOADED_FUNCTION(AFunctions, AName) \
    LoadedFunction{#AName, reinterpret_cast<void **>(&(AFunctions).AName)},
