#include "render/KGEN_DOC.h"

IMPLEMENT_SERIAL(KGEN_DOC, TARSO_DOC, 1)

KGEN_DOC::KGEN_DOC() { m_docType = 1; }

int KGEN_DOC::SetCurrentObject(KNODE* node) {
    if (!node)
        return 0;
    m_currentObject = node;
    return 1;
}

KGEN_DOC* FindCurrentKgenDoc() { return nullptr; }

KGEN_DOC* GetCurrentKgenDoc() { return FindCurrentKgenDoc(); }
