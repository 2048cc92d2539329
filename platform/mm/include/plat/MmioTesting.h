// A door for tests into the buffered file I/O: a function called at the start of every mmioRead,
// on the reading thread and before the read takes its handle, so that a test can hold a reader
// there while another thread opens, closes or reads the same file.
#pragma once
#include <functional>

#include "mmsystem.h"

namespace plat::mm {

// Replaces the hook; null removes it. The hook runs with no lock of the layer held.
void SetMmioReadHook(std::function<void(HMMIO)> hook);

}  // namespace plat::mm
