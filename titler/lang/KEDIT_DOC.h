// KEDIT_DOC: the macro editor's document (type 2). So far only its class and the lookup of the
// open macro document; the editor itself comes later.
#pragma once
#include "app/TARSO_DOC.h"

class KEDIT_DOC : public TARSO_DOC {
    DECLARE_DYNCREATE(KEDIT_DOC)
public:
    KEDIT_DOC();
};

// The open macro document of the mode, or null (none until the document manager exists).
KEDIT_DOC* get_macro_doc(int mode);
