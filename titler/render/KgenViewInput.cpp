// KGEN_VIEW: keys and typed characters become commands of the title.
#include <afxwin.h>

#include "app/STYLE_DOC.h"
#include "app/TARSO_APP.h"
#include "app/TarsoStatus.h"
#include "lang/KPerform.h"
#include "render/GraphicKeys.h"
#include "render/KGEN_DOC.h"
#include "render/KGEN_VIEW.h"
#include "scene/CharacterClasses.h"
#include "scene/FIELD.h"
#include "scene/FONT.h"
#include "scene/LETTER.h"
#include "scene/LetterTyping.h"
#include "scene/SCRIPT_MAPPER.h"
#include "scene/TextCursor.h"

namespace {

// What the key table asks of the view.
class ViewKeys : public GRAPHIC_KEY_VIEW {
public:
    explicit ViewKeys(KGEN_VIEW* view) : m_view(view) {}
    void SendMenuCommand(UINT id) override { m_view->SendMessage(WM_COMMAND, id); }
    void ScrollPage(BOOL horizontal, int direction) override {
        // The page codes for left and right have the same values as those for up and down, so one
        // pair serves both bars.
        m_view->SendMessage(horizontal ? WM_HSCROLL : WM_VSCROLL, direction < 0 ? SB_PAGEUP : SB_PAGEDOWN, 0);
    }
    // The press state is 0 with no press, 1 with the button down and 2 once cancelled. In state 2
    // the view ignores mouse moves, and the release applies nothing and sets the state back to 0.
    BOOL CancelPress() override {
        if (m_view->m_pressState == 0)
            return FALSE;
        // A second Esc while cancelled is swallowed.
        if (m_view->m_pressState == 1) {
            m_view->m_pressState = 2;
            if (KGEN_DOC* doc = m_view->GetDocument())
                doc->SetLayoutPending();
        }
        return TRUE;
    }

private:
    KGEN_VIEW* m_view;
};

// Modifier keys go to the base class instead of the key table; DispatchKey reads them as the state
// that goes with another key.
bool PassedOn(UINT key) { return (key >= VK_SHIFT && key <= VK_MENU) || key == 0xD4 || key == 0xD5 || key == 0xD6; }

}  // namespace

BOOL KGEN_VIEW::DispatchKey(UINT key) {
    GRAPHIC_KEY_MODIFIERS modifiers;
    modifiers.alt = GetKeyState(VK_MENU) < 0;
    modifiers.shift = GetKeyState(VK_SHIFT) < 0;
    modifiers.control = GetKeyState(VK_CONTROL) < 0;
    modifiers.extra1 = GetKeyState(0xD4) < 0;
    modifiers.extra2 = GetKeyState(0xD5) < 0;
    modifiers.extra3 = GetKeyState(0xD6) < 0;
    ViewKeys keys(this);
    return DispatchGraphicKey(GetDocument(), key, modifiers, &keys);
}

void KGEN_VIEW::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    // While the button is down only Esc gets through, so no other key runs a command in the middle
    // of a drag.
    if (m_pressState == 1 && key != VK_ESCAPE)
        return;
    // Arrow keys hold idle rendering back so that their repeat stays smooth.
    if (key >= VK_LEFT && key <= VK_DOWN)
        TARSO_APP::SetIdleDelay(TRUE);
    if (!PassedOn(key) && DispatchKey(key)) {
        Refresh();
        return;
    }
    CScrollView::OnKeyDown(key, repeat, flags);
}

void KGEN_VIEW::OnSysKeyDown(UINT key, UINT repeat, UINT flags) {
    if (m_pressState == 1)
        return;
    if (!(key >= VK_SHIFT && key <= VK_MENU) && DispatchKey(key)) {
        Refresh();
        return;
    }
    CScrollView::OnSysKeyDown(key, repeat, flags);
}

void KGEN_VIEW::OnKeyUp(UINT key, UINT repeat, UINT flags) {
    TARSO_APP::SetIdleDelay(FALSE);
    CScrollView::OnKeyUp(key, repeat, flags);
}

void KGEN_VIEW::OnChar(UINT ch, UINT repeat, UINT flags) {
    if (m_pressState == 1)
        return;
    StatusMarkStale();
    char bytes[2] = {static_cast<char>(ch), 0};
    int count = 1;
    // A double-byte character arrives as two messages. The first stores its lead byte and returns,
    // and the second joins both bytes: in code page 932, 0x82 and then 0xA0 give the single
    // character U+3042.
    if (m_leadPending) {
        bytes[0] = static_cast<char>(m_leadByte);
        bytes[1] = static_cast<char>(ch);
        count = 2;
        m_leadPending = FALSE;
    } else if (ch < 256 && IsDBCSLeadByte(static_cast<BYTE>(ch))) {
        m_leadByte = static_cast<BYTE>(ch);
        m_leadPending = TRUE;
        return;
    }
    WCHAR wide = 0;
    unsigned code = ch;
    // A value of 256 or more that follows no lead byte is taken as a wide character already. If
    // the conversion fails, code keeps the value that came in.
    if (ch < 256 || count == 2)
        if (MultiByteToWideChar(CP_ACP, 0, bytes, count, &wide, 1) == 1)
            code = wide;
    KGEN_DOC* doc = GetDocument();
    KNODE* current = doc ? doc->GetCurrentObject() : nullptr;
    // Typing needs a field or a letter as the current object. This test sees the character before
    // the style font's keyboard translates it, so it judges the key as typed.
    if (!doc || !(dynamic_cast<FIELD*>(current) || dynamic_cast<LETTER*>(current)) || !IsWordCharacter(code)) {
        CScrollView::OnChar(ch, repeat, flags);
        return;
    }
    if (dynamic_cast<FIELD*>(current))
        k_perform(PA_USER, &cmd_text_cursor, 2, K_NOVAL_REAL, K_NOVAL_REAL, 0, static_cast<int>(0x80000000u));
    STYLE_DOC* style = GetStyleDoc();
    if (FONT* font = style ? style->GetFont() : nullptr)
        if (SCRIPT_MAPPER* keyboard = font->GetKeyboardLayout())
            code = keyboard->TranslateChar(code);
    TypeCharacter(code);
    Refresh();
}
