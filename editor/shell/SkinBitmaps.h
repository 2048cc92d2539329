// Bitmaps of the skin libraries kept for drawing: each is loaded on first use, and again after the
// libraries were let go (its bits pointed into them) or when it came without bits.
#pragma once

#include "model/Dib.h"

// The bitmap of that resource name; null when no library holds it.
Dib* SkinBitmap(const char* name);
