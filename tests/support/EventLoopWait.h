#pragma once

#include <functional>

// Lets the main thread's event loop run until ACondition holds or AMs have passed; whether it
// holds.
bool WaitFor(const std::function<bool()> &ACondition, int AMs = 20000);

// Waits until no worker is left and the ended ones are deleted, so a test ends with nothing
// running; whether that happened in time.
bool WaitForWorkers(int AMs = 20000);
