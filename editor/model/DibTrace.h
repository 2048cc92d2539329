// Where the bitmap classes write their traces: the editor's message log; the title designer's
// framework trace; nothing in the hardware library, which never traces.
#pragma once

#if defined(KESTOR98_VARIANT)
#define DIB_TRACE(...) ((void)0)
#elif defined(TITLEVEXA_VARIANT)
#include <afx.h>
#define DIB_TRACE(...) ::AfxTrace(__VA_ARGS__)
#else
#include "shell/MessageLog.h"
#define DIB_TRACE(...) ::LogMessage(__VA_ARGS__)
#endif
