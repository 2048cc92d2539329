#include "lang/KEDIT_DOC.h"

IMPLEMENT_DYNCREATE(KEDIT_DOC, TARSO_DOC)

KEDIT_DOC::KEDIT_DOC() { m_docType = 2; }

KEDIT_DOC* get_macro_doc(int) { return nullptr; }
