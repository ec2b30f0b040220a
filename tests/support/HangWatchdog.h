#pragma once

// Ends a test program whose current test runs far too long, after printing every thread's
// stack (with gdb, where installed): a hang on a build machine then says where it hung,
// instead of only that the test timed out.
void InstallHangWatchdog();
