// STYLE_DOC: the style document (type 3). What is here so far: its class, so that archives can
// tell a style document's archive from others, and the current and saved style (a font and a
// look) that new text and new details take.
#pragma once
#include "app/TARSO_DOC.h"
#include "lang/KPTR.h"
#include "render/LOOK.h"

class FONT;

class STYLE_DOC : public TARSO_DOC {
    DECLARE_SERIAL(STYLE_DOC)
public:
    STYLE_DOC();
    ~STYLE_DOC() override;

    FONT* GetFont() const { return m_font; }
    LOOK* GetLook() const { return m_look; }
    void SetLook(LOOK* look) { m_look = look; }
    void SetStyle(FONT* font, LOOK* look);

    // Remembers the current font and look as the saved style; the undo step gets the old one.
    void SaveStyle();
    FONT* GetSavedFont() const { return m_savedFont; }
    LOOK* GetSavedLook() const { return m_savedLook; }
    void SetSavedFont(FONT* font);
    void SetSavedLook(LOOK* look);

private:
    KPTR<FONT> m_font;
    KPTR<LOOK> m_look;
    KPTR<FONT> m_savedFont;
    KPTR<LOOK> m_savedLook;
};

// The open style document, or null. The first style document made is the open one until it goes.
STYLE_DOC* GetStyleDoc(int mode = 0);
