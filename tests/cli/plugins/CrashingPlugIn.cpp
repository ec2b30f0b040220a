// A parse plug-in for the crash tests of trovex-cli. Its site list is TROVEX_TEST_PLUGIN_SITES.
// Parse writes to the address TROVEX_TEST_PLUGIN_CRASH names when it is set, and otherwise finds
// one link on every page, "slow.png".

#include <cstdlib>

extern "C" __attribute__((visibility("default"))) const char *HandleUrls()
{
    const char *sites = std::getenv("TROVEX_TEST_PLUGIN_SITES");
    return sites ? sites : "";
}

extern "C" __attribute__((visibility("default"))) const char *Parse(const char *, const char *)
{
    // The variable's value is the address written to: one in the never mapped first page, which
    // the compiler cannot know, so that it emits the faulting write itself.
    if (const char *address = std::getenv("TROVEX_TEST_PLUGIN_CRASH"))
        *reinterpret_cast<volatile char *>(std::strtoul(address, nullptr, 10)) = 1;
    return "slow.png";
}
