// STYLE_DOC: the style document (type 3). So far the class, so that archives can tell a style
// document's archive from others, and the style's look that new details read.
#pragma once
#include "app/TARSO_DOC.h"
#include "lang/KPTR.h"
#include "render/LOOK.h"

class STYLE_DOC : public TARSO_DOC {
    DECLARE_SERIAL(STYLE_DOC)
public:
    STYLE_DOC();
    ~STYLE_DOC() override;

    LOOK* GetLook() const { return m_look; }
    void SetLook(LOOK* look) { m_look = look; }

private:
    KPTR<LOOK> m_look;
};

// The open style document, or null. The first style document made is the open one until it goes.
STYLE_DOC* GetStyleDoc(int mode);
