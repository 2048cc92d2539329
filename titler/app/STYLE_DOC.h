// STYLE_DOC: the style document (type 3). Only its class exists so far, so that archives can tell
// a style document's archive from others.
#pragma once
#include "app/TARSO_DOC.h"

class STYLE_DOC : public TARSO_DOC {
    DECLARE_SERIAL(STYLE_DOC)
public:
    STYLE_DOC();
};
