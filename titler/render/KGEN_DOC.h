// KGEN_DOC: the title (graphic) document. So far only its current object, which tree
// restructuring keeps in place, and the lookup of the current graphic document.
#pragma once
#include "app/TARSO_DOC.h"
#include "lang/KNODE.h"
#include "lang/KPTR.h"

class KGEN_DOC : public TARSO_DOC {
    DECLARE_SERIAL(KGEN_DOC)
public:
    KGEN_DOC();

    // The node that is the document's current object, or null.
    KNODE* GetCurrentObject() const { return m_currentObject; }
    // Makes the node the current object; null is ignored (answers 0).
    int SetCurrentObject(KNODE* node);

private:
    KPTR<KNODE> m_currentObject;
};

// The current graphic document, or null when none is active.
KGEN_DOC* FindCurrentKgenDoc();
// The current graphic document. It makes the preview channel's document when there is none once
// the channel manager exists; until then it answers what FindCurrentKgenDoc answers.
KGEN_DOC* GetCurrentKgenDoc();
