// Justification of text fields through the justify command, so that every change is recorded and
// can be undone, and the keypad anchors, toolbar images and window buttons built on it.
#include "scene/Justify.h"

#include "lang/KBindings.h"
#include "lang/KError.h"
#include "lang/KPlayer.h"
#include "lang/KVAL.h"
#include "render/KGEN_DOC.h"
#include "scene/FIELD.h"
#include "scene/LETTER.h"

namespace {

FIELD* CurrentField() {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    return doc ? doc->GetCurrentField(FALSE) : nullptr;
}

bool ValidHorizontal(int code) { return (code >= JUST_OFF && code <= JUST_SPREAD) || code == JUST_KEEP || code == JUST_AUTO; }
bool ValidVertical(int code) {
    return code == JUST_OFF || (code >= JUST_CENTER && code <= JUST_FULL) ||
           (code >= JUST_TOP && code <= JUST_BASELINE) || code == JUST_KEEP || code == JUST_AUTO;
}

}  // namespace

void FIELD::TrimBreakLetters() {
    // Row ends before the text, while a letter follows them.
    for (LETTER* first = GetFirstLetter(FALSE); first && first->Is(LF_RUN_END) && first->Next();
         first = GetFirstLetter(FALSE))
        first->DetachFromDoc(0);
    // Row ends after the text, while the letter before is one too.
    for (LETTER* last = GetLastLetter(FALSE); last && last->Is(LF_RUN_END) && last->Prev() &&
                                              last->Prev()->Is(LF_RUN_END);
         last = GetLastLetter(FALSE))
        last->DetachFromDoc(0);
    // An automatic vertical justification baked the block's move into the first row's leading;
    // a new code places the block afresh. The later rows keep their leading, whether set by hand
    // or taken from a full block's spread. The end letter gets a font of its own, so letters that
    // share the font keep theirs.
    LETTER* end = LETTER::GetRowEnd(GetFirstLetter(FALSE), FALSE);
    if (end && end->GetFont() && end->GetFont()->m_leading != 0)
        end->SetLeadingHeight(0);
}

int FIELD::Justify(int horizontal, int vertical) {
    KGEN_DOC* doc = GetDoc();
    if (doc && doc->IsHorizontalScroll())
        horizontal = JUST_OFF;
    if (doc && doc->IsVerticalScroll())
        vertical = JUST_OFF;
    if (horizontal == JUST_KEEP) {
        horizontal = m_horizontal;
    } else if (horizontal == JUST_AUTO) {
        if (m_horizontal != JUST_OFF)
            m_bakeHorizontal = 1;
        horizontal = JUST_OFF;
    }
    if (vertical == JUST_KEEP) {
        vertical = m_vertical;
    } else if (vertical == JUST_AUTO) {
        if (m_vertical != JUST_OFF)
            m_bakeVertical = 1;
        vertical = JUST_OFF;
    } else if (vertical != m_vertical) {
        TrimBreakLetters();
    }
    if (m_bakeHorizontal || m_bakeVertical) {
        // The text is laid out where it stands before the codes change.
        m_layoutDirty = 1;
        UpdateLayout();
        m_bakeHorizontal = 0;
        m_bakeVertical = 0;
    }
    if (horizontal == m_horizontal && vertical == m_vertical)
        return horizontal;
    Checkpoint();
    m_horizontal = static_cast<BYTE>(horizontal);
    m_vertical = static_cast<BYTE>(vertical);
    RequestLayout();
    Changed();
    return horizontal;
}

int GetJustifyAnchor(FIELD* field) {
    if (!field)
        return 0;
    int column;
    switch (field->m_horizontal) {
    case JUST_LEFT: column = 0; break;
    case JUST_CENTER: column = 1; break;
    case JUST_RIGHT: column = 2; break;
    default: return 0;
    }
    int row;
    switch (field->m_vertical) {
    case JUST_BOTTOM: row = 0; break;
    case JUST_CENTER: row = 1; break;
    case JUST_TOP: row = 2; break;
    default: return 0;
    }
    static const int kFlat[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    // A vertical field's rows run down the box: its codes turn the keypad a quarter round.
    static const int kVertical[3][3] = {{7, 4, 1}, {8, 5, 2}, {9, 6, 3}};
    return field->IsVertical() ? kVertical[row][column] : kFlat[row][column];
}

void GetAnchorCodes(int anchor, int* horizontal, int* vertical) {
    if (anchor < 1 || anchor > 9) {
        *horizontal = JUST_OFF;
        *vertical = JUST_OFF;
        return;
    }
    static const int kHorizontal[3] = {JUST_LEFT, JUST_CENTER, JUST_RIGHT};
    static const int kVertical[3] = {JUST_BOTTOM, JUST_CENTER, JUST_TOP};
    *horizontal = kHorizontal[(anchor - 1) % 3];
    *vertical = kVertical[(anchor - 1) / 3];
}

int GetCurrentJustifyAnchor() { return GetJustifyAnchor(CurrentField()); }

int GetCurrentHorizontalJustification() {
    FIELD* field = CurrentField();
    return field ? static_cast<int>(field->m_horizontal) : static_cast<int>(JUST_OFF);
}

void ToggleHorizontalJustification(int code) {
    perform_justify(PA_USER, code == GetCurrentHorizontalJustification() ? JUST_OFF : code, JUST_KEEP);
}

void ToggleJustifyAnchor(int anchor, int horizontal, int vertical) {
    if (GetCurrentJustifyAnchor() == anchor)
        perform_justify(PA_USER, JUST_OFF, JUST_OFF);
    else
        perform_justify(PA_USER, horizontal, vertical);
}

int cmd_justify(int horizontal, int vertical) {
    if (!ValidHorizontal(horizontal))
        k_error("Horizontal justification %d is not one of the codes", horizontal);
    if (!ValidVertical(vertical))
        k_error("Vertical justification %d is not one of the codes", vertical);
    FIELD* field = CurrentField();
    if (!field)
        return 0;
    return field->Justify(horizontal, vertical);
}

intptr_t perform_justify(int flags, int horizontal, int vertical) {
    KVAL args[2];
    kval_set_int(horizontal, &args[0]);
    kval_set_int(vertical, &args[1]);
    return perform_cmd(flags, reinterpret_cast<const void*>(&cmd_justify), args, 2);
}

JUSTIFY_BUTTON_STATE GetJustifyButtonState(FIELD* field, int command) {
    JUSTIFY_BUTTON_STATE state;
    const bool vertical = field && field->IsVertical();
    const int h = field ? static_cast<int>(field->m_horizontal) : static_cast<int>(JUST_OFF);
    const int v = field ? static_cast<int>(field->m_vertical) : static_cast<int>(JUST_OFF);
    int image = 0;
    switch (command) {
    case JUSTIFY_CMD_ANCHOR: {
        const int anchor = GetJustifyAnchor(field);
        state.image = anchor ? anchor + 2 : 0;
        state.pressed = anchor != 0;
        return state;
    }
    case JUSTIFY_CMD_ROW: {
        // Along the rows: the horizontal code of a horizontal field, the vertical code of a
        // vertical one (bottom and top standing for the rows' start and end).
        const int code = vertical ? v : h;
        switch (code) {
        case JUST_LEFT: image = vertical ? 0 : 12; break;
        case JUST_BOTTOM: image = vertical ? 12 : 0; break;
        case JUST_RIGHT: image = vertical ? 0 : 14; break;
        case JUST_TOP: image = vertical ? 14 : 0; break;
        case JUST_CENTER: image = 13; break;
        case JUST_FULL: image = 15; break;
        case JUST_SPREAD: image = 16; break;
        default: break;
        }
        state.pressed = image != 0;
        state.image = image ? image : 1;
        return state;
    }
    case JUSTIFY_CMD_CROSS: {
        const int code = vertical ? h : v;
        switch (code) {
        case JUST_TOP: image = vertical ? 0 : 17; break;
        case JUST_LEFT: image = vertical ? 17 : 0; break;
        case JUST_CENTER: image = 18; break;
        case JUST_BOTTOM: image = vertical ? 0 : 19; break;
        case JUST_RIGHT: image = vertical ? 19 : 0; break;
        case JUST_FULL: image = 20; break;
        default: break;
        }
        state.pressed = image != 0;
        state.image = image ? image : 2;
        return state;
    }
    default:
        return state;
    }
}

void JustifyAnchorButton(int id) {
    const int anchor = id - 1000;
    if (anchor < 0 || anchor > 9)
        return;
    if (anchor == 0) {
        perform_justify(PA_USER, JUST_OFF, JUST_OFF);
        return;
    }
    int h = JUST_OFF, v = JUST_OFF;
    GetAnchorCodes(anchor, &h, &v);
    ToggleJustifyAnchor(anchor, h, v);
}

bool JustifyAnchorKey(unsigned virtualKey) {
    int digit;
    if (virtualKey >= 48 && virtualKey <= 57)
        digit = static_cast<int>(virtualKey) - 48;
    else if (virtualKey >= 96 && virtualKey <= 105)
        digit = static_cast<int>(virtualKey) - 96;
    else
        return false;
    if (digit == 0)
        perform_justify(PA_USER, JUST_OFF, JUST_OFF);
    else
        JustifyAnchorButton(1000 + digit);
    return true;
}

int JustifyPopupCode(int id) {
    switch (id) {
    case 1030: return JUST_OFF;
    case 1028: return JUST_LEFT;
    case 1031: return JUST_CENTER;
    case 1029: return JUST_RIGHT;
    case 1032: return JUST_FULL;
    case 1026: return JUST_SPREAD;
    default: return 0;
    }
}

void JustifyPopupButton(int id) {
    if (int code = JustifyPopupCode(id))
        ToggleHorizontalJustification(code);
}

namespace {

int cmd_justify_wrapper(KVAL* a, int) {
    kval_set_int(cmd_justify(kval_int(&a[0]), kval_int(&a[1])), &a[0]);
    return 0;
}

#define BIND(name, fn) {name, fn##_wrapper, reinterpret_cast<const void*>(&fn), nullptr}
const K_BINDING kJustifyBindings[] = {BIND("justify", cmd_justify), {nullptr, nullptr, nullptr, nullptr}};
#undef BIND

}  // namespace

void register_justify_commands() { k_plug_commands(kJustifyBindings); }
