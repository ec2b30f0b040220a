// A parse plug-in for the host's tests that exports nothing but "HandleUrls": its site gets no
// links at all. With TROVEX_TEST_PLUGIN_THROW set, "HandleUrls" throws instead, to show that an
// error raised while loading reaches the host.

#include <cstdlib>
#include <stdexcept>

extern "C" __attribute__((visibility("default"))) const char *HandleUrls()
{
    if (std::getenv("TROVEX_TEST_PLUGIN_THROW"))
        throw std::runtime_error("no sites today");
    return "http://sites-only.test";
}
