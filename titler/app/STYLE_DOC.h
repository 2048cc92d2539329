// STYLE_DOC: the style document (type 3). What is here so far: its class, so that archives can
// tell a style document's archive from others, and the current and saved style (a font and a
// look) that new text takes.
#pragma once
#include "app/TARSO_DOC.h"
#include "lang/KPTR.h"

class FONT;

class STYLE_DOC : public TARSO_DOC {
    DECLARE_SERIAL(STYLE_DOC)
public:
    STYLE_DOC();
    ~STYLE_DOC() override;

    FONT* GetFont() const { return m_font; }
    KOBJ* GetLook() const { return m_look; }
    void SetStyle(FONT* font, KOBJ* look);

    // Remembers the current font and look as the saved style; the undo step gets the old one.
    void SaveStyle();
    FONT* GetSavedFont() const { return m_savedFont; }
    KOBJ* GetSavedLook() const { return m_savedLook; }
    void SetSavedFont(FONT* font);
    void SetSavedLook(KOBJ* look);

private:
    // The style's look is held through the K object base: the look class lives with the renderer.
    KPTR<FONT> m_font;
    KPTR<KOBJ> m_look;
    KPTR<FONT> m_savedFont;
    KPTR<KOBJ> m_savedLook;
};

// The open style document, or null.
STYLE_DOC* GetStyleDoc(int mode = 0);
