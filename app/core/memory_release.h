// Memory the program has freed but its allocator still holds (a decoded picture, a parsed list of
// thousands of conversations, each page's build) is given back to the system once the console has
// been quiet for a moment after such work. How to give it back is the host's: the allocator on
// Linux keeps freed memory in its heaps and per-thread arenas until asked; elsewhere nothing.
#pragma once

#include <functional>

namespace tovalia {

// What gives freed memory back (run on a pool thread), none to do nothing; `quietMs` is how long
// after the last ask it runs.
void setFreedMemoryRelease(std::function<void()> release, int quietMs = 1000);
// Asks for a release once nothing more has been asked for `quietMs` (UI thread only): after a
// page change, after a large reply was read.
void releaseFreedMemorySoon();

} // namespace tovalia
