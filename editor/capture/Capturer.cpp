#include "capture/Capturer.h"

namespace {
Capturer* g_pCapturer = NULL;
}

Capturer::Capturer() {
    if (!g_pCapturer)
        g_pCapturer = this;
}

Capturer::~Capturer() {
    if (g_pCapturer == this)
        g_pCapturer = NULL;
}

Capturer* Capturer::GetExisting() { return g_pCapturer; }
