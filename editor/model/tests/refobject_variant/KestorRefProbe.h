// A probe module built on the hardware library's variant of the reference-counted base, so the
// editor's tests can watch that variant beside their own.
#pragma once

struct KestorRefProbeResult {
    bool heapIsOrphan = false;
    int countWhileReferenced = 0;
    bool deletedOnLastRelease = false;
    bool stackIsNotHeap = false;
    bool copyIsOrphan = false;
};

__attribute__((visibility("default"))) KestorRefProbeResult RunKestorRefProbe();
