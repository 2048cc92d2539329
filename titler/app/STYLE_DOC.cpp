#include "app/STYLE_DOC.h"

#include "app/PREFERENCE.h"
#include "render/KGEN_DOC.h"
#include "scene/FIELD.h"
#include "scene/FONT.h"
#include "scene/LETTER.h"
#include "scene/LETTER_STYLE_CHECKPOINT_ITEM.h"

IMPLEMENT_SERIAL(STYLE_DOC, TARSO_DOC, 1)

namespace {
STYLE_DOC* g_styleDoc = nullptr;
}

STYLE_DOC::STYLE_DOC() {
    m_docType = 3;
    if (!g_styleDoc)
        g_styleDoc = this;
}

STYLE_DOC::~STYLE_DOC() {
    if (g_styleDoc == this)
        g_styleDoc = nullptr;
}

STYLE_DOC* GetStyleDoc(int) { return g_styleDoc; }

void STYLE_DOC::SetStyle(FONT* font, LOOK* look) {
    m_font = font;
    m_look = look;
}

void STYLE_DOC::SaveStyle() {
    CheckpointLetterStyles(this);
    m_savedFont = m_font.Get();
    m_savedLook = m_look.Get();
}

void STYLE_DOC::SetSavedFont(FONT* font) { m_savedFont = font; }
void STYLE_DOC::SetSavedLook(LOOK* look) { m_savedLook = look; }

void STYLE_DOC::RestoreStyle() {
    FONT* font = m_savedFont;
    LOOK* look = m_savedLook;
    if (font && look)
        SetStyle(font, look);
    else if (font)
        SetFont(font);
    else if (look)
        SetLook(look);
}

void STYLE_DOC::TakeStyleFromSelection() {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    FIELD* field = doc ? doc->GetCurrentField(FALSE) : nullptr;
    if (field && ((GetPreference()->m_autoSelect && !m_locked) || doc->HasSelection())) {
        if (LETTER* first = field->GetFirstSelectedLetter())
            SetStyle(first->GetFont(), first->GetLook());
        return;
    }
    RestoreStyle();
}

void STYLE_DOC::SetFont(FONT* font) { m_font = font; }
