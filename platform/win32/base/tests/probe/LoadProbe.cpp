// A library that nothing links: the module tests load and unload it on a thread of their own, so
// that the loader maps and unmaps an object while other threads ask it about theirs.
extern "C" int KavloLoadProbe() { return 400; }
