#include "app/STYLE_DOC.h"

IMPLEMENT_SERIAL(STYLE_DOC, TARSO_DOC, 1)

namespace {
STYLE_DOC* g_open = nullptr;
}

STYLE_DOC::STYLE_DOC() {
    m_docType = 3;
    if (!g_open)
        g_open = this;
}

STYLE_DOC::~STYLE_DOC() {
    if (g_open == this)
        g_open = nullptr;
}

STYLE_DOC* GetStyleDoc(int) { return g_open; }
