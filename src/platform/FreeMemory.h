#pragma once

// Hands the heap's free memory back to the system. glibc keeps what a thread freed in that
// thread's own arena, where the other threads cannot reuse it: after a worker dropped a large
// piece of work (a page of many links), the process would go on holding its peak.
// Any thread; costs a walk over the free lists, so call it only after large frees.
void ReleaseFreeMemory();
