// STYLE_DOC: the style document (type 3). What is here so far: its class, so that archives can
// tell a style document's archive from others, the current and saved style (a font and a look)
// that new text and new details take, and the style following the selection unless locked.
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
    // The slots as they are, without filling an empty one.
    FONT* GetFontSlot() const { return m_font; }
    LOOK* GetLookSlot() const { return m_look; }
    void SetLook(LOOK* look) { m_look = look; }
    void SetFont(FONT* font);
    void SetStyle(FONT* font, LOOK* look);

    // Remembers the current font and look as the saved style; the undo step gets the old one.
    void SaveStyle();
    FONT* GetSavedFont() const { return m_savedFont; }
    LOOK* GetSavedLook() const { return m_savedLook; }
    void SetSavedFont(FONT* font);
    void SetSavedLook(LOOK* look);
    // The saved font and look become the style (whichever of them exists).
    void RestoreStyle();
    // With a current field in the current title and either a selection there, or auto_select on
    // while the style is not locked: the style of the field's first selected letter (nothing when
    // no letter of it is selected). Otherwise the saved style comes back.
    void TakeStyleFromSelection();
    // A locked style does not follow the selection.
    void SetLocked(int flag) { m_locked = flag; }
    int IsLocked() const { return m_locked; }

private:
    KPTR<FONT> m_font;
    KPTR<LOOK> m_look;
    KPTR<FONT> m_savedFont;
    KPTR<LOOK> m_savedLook;
    int m_locked = 0;
};

// The open style document, or null. The first style document made is the open one until it goes.
STYLE_DOC* GetStyleDoc(int mode = 0);
