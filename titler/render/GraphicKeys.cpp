/*
 * Turns key presses on a title document into commands, run through k_perform with PA_USER, or into
 * requests to the view. DispatchGraphicKey tests the modifiers in a fixed order, Alt first and the
 * plain keys last, and answers TRUE when the key has been dealt with, even if nothing changed.
 * Keys that edit ask for confirmation first, while cursor moves and layer steps do not. Arrows
 * held with Alt or one of the extra modifiers go to NudgeGraphic, which picks the command from the
 * display mode and the selection. The view may be null, and its requests are then dropped.
 */
#include "render/GraphicKeys.h"

#include "app/PREFERENCE.h"
#include "lang/KPerform.h"
#include "lang/KSystem.h"
#include "lang/KVAL.h"
#include "lang/TextDelete.h"
#include "render/CANVAS.h"
#include "render/KGEN_DOC.h"
#include "render/GraphicCommands.h"
#include "lang/RowCommands.h"
#include "scene/FIELD.h"
#include "scene/LAYER.h"
#include "scene/LETTER.h"
#include "scene/NodeCommands.h"
#include "scene/Selection.h"
#include "scene/TextCursor.h"

namespace {

constexpr int kKeyUnsetInt = static_cast<int>(0x80000000u);
// These are the Windows virtual-key codes. The arrows run from 37 to 40 without a gap, and IsArrow
// depends on that.
enum : UINT { kBack = 8, kTab = 9, kEnter = 13, kEsc = 27, kPageUp = 33, kPageDown = 34, kEnd = 35, kHome = 36,
              kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40, kInsert = 45, kDelete = 46, kEquals = 187, kMinus = 189 };

void Cursor(int direction, int select = 0) {
    k_perform(PA_USER, &cmd_text_cursor, direction, K_NOVAL_REAL, K_NOVAL_REAL, select, kKeyUnsetInt);
}

bool IsArrow(UINT key) { return key >= kKeyLeft && key <= kKeyDown; }

BOOL HaloStyle() {
    // The setting swaps the plain and the Control meaning of Home and End: Home sends 9 and
    // Control+Home sends 1 without it, and the other way round with it. Without preferences it
    // counts as off.
    PREFERENCE* preference = GetPreference();
    return preference && preference->m_haloStyle;
}

// Previous (2) or next (1) layer; the first press selects the current layer when it is not.
void StepLayer(KGEN_DOC* doc, int which) {
    LAYER* layer = GetCurrentLayer(doc);
    if (!layer || layer->IsSelected())
        k_perform(PA_USER, &cmd_layer_select, which, 0);
    else
        k_perform(PA_USER, &cmd_layer_select, 0, GetLayerNumberOf(doc, layer));
}

// Delete or Alt+Delete: a current layer goes; else the text of the scope.
void DeleteKey(KGEN_DOC* doc, int what) {
    if (dynamic_cast<LAYER*>(doc->GetCurrentObject()))
        k_perform(PA_USER, &cmd_layer_delete);
    else
        k_perform(PA_USER, &cmd_text_delete, what);
}

FIELD* CurrentKeyField(KGEN_DOC* doc) { return doc->GetCurrentField(FALSE); }
bool VerticalField(KGEN_DOC* doc) {
    FIELD* field = CurrentKeyField(doc);
    // A document without a current field counts as not vertical.
    return field && field->IsVertical();
}

bool TextObject(KGEN_DOC* doc) {
    KNODE* current = doc->GetCurrentObject();
    return dynamic_cast<FIELD*>(current) || dynamic_cast<LETTER*>(current);
}

bool Confirmed() { return confirm_linked_edit() != 0; }

}  // namespace

BOOL NudgeGraphic(KGEN_DOC* doc, UINT arrow, int scope, BOOL heightOnly) {
    const BOOL selected = doc->HasSelection();
    // A selection overrides the caller's scope. From here on, scope 31 without a selection stands
    // for the row of the cursor.
    if (selected)
        scope = 31;
    PREFERENCE* preference = GetPreference();
    const bool pixels = preference && preference->m_cursorUnit == 1;
    const bool coarse = KGEN_DOC::GetCoordinateMode() != 1;
    const int pixel = pixels ? 1 : 0;
    // Outside pixel mode the step is a fixed share of the canvas height: a canvas 500 units high
    // gives 1 unit, or 10 when coarse. In pixel mode it is 1 or 10 dots, and the pixel flag tells
    // the command which of the two it gets.
    double step = pixels ? 1 : 0.002 * (CANVAS::Current().top - CANVAS::Current().bottom);
    if (coarse)
        step *= 10;
    const bool horizontal = arrow == kKeyLeft || arrow == kKeyRight;
    const int sign = arrow == kKeyRight || arrow == kKeyUp ? 1 : -1;
    const int mode = KGEN_DOC::GetDisplayMode();
    // With nothing selected, scope 31 moves the row in every display mode; the other modes apply
    // to a selection or to a narrower scope.
    if (mode == 0 || (!selected && scope == 31)) {
        if (horizontal) {
            int what = scope;
            if (!selected && scope == 31) {
                LETTER* cursor = GetCursorLetter(doc);
                // A cursor standing on a tab blocks the sideways move, yet the key still counts as
                // handled.
                if (cursor && cursor->GetCode() == 9)
                    return TRUE;
                // Alt+Delete makes the same choice between 33 and 10.
                what = RowHasTab(doc) ? 33 : 10;
            }
            k_perform(PA_USER, &cmd_position, sign * step, 0.0, what, pixel);
        } else if (!selected && (scope == 31 || scope == 24)) {
            k_perform(PA_USER, &cmd_shift_row, sign * step, pixel);
        } else {
            k_perform(PA_USER, &cmd_position, 0.0, sign * step, scope, pixel);
        }
        return TRUE;
    }
    KNODE* current = doc->GetCurrentObject();
    if (mode == 1) {
        const double f = coarse ? 0.1 : 0.01;
        // Shrinking is the exact inverse of growing, so an up and a down press cancel out: coarse
        // gives 1.1 and then 1 / 1.1. Subtracting 10 percent instead would leave 0.99 of the size.
        const double grow = sign > 0 ? 1 + f : 1 / (1 + f);
        // Only one of the three factors leaves 1: width for left and right, height for heightOnly,
        // otherwise the overall size.
        double s = 1, sx = 1, sy = 1;
        if (horizontal)
            sx = grow;
        else if (heightOnly)
            sy = grow;
        else
            s = grow;
        const int pinScale = horizontal ? 3 : 0;
        if (dynamic_cast<FIELD*>(current)) {
            k_perform(PA_USER, &cmd_scale, s, sx, sy, pinScale, scope, 0);
        } else {
            auto* letter = dynamic_cast<LETTER*>(current);
            // A letter whose field has a baseline passes -1 in place of the usual pin value.
            const bool onPath = letter && letter->GetField() && letter->GetField()->GetBaseline();
            k_perform(PA_USER, &cmd_size, s, sx, sy, onPath ? -1 : pinScale, scope);
        }
        return TRUE;
    }
    if (mode == 2) {
        const double amount = coarse ? 10 : 1;
        if (horizontal)
            k_perform(PA_USER, &cmd_skew, sign * amount, 0, scope, 0);
        else
            k_perform(PA_USER, &cmd_rotate, sign * amount, scope, 0);
        return TRUE;
    }
    // Kern along the row, leading across it (the other way round in a vertical field). Only right
    // in a horizontal field adds: up takes the rows closer and the letters back.
    const bool vertical = VerticalField(doc);
    const bool kern = vertical ? !horizontal : horizontal;
    // In a horizontal field right gives +step and left -step for kerning, up gives -step and down
    // +step for leading. In a vertical field up kerns by -step and down by +step, while left gives
    // +step and right -step for leading.
    const double amount = !vertical && horizontal ? sign * step : -sign * step;
    // cmd_leading takes no scope, only whether there is a selection, so without one it works on
    // the whole field around the cursor letter.
    if (kern)
        k_perform(PA_USER, &cmd_kern, amount, 4, scope, pixel);
    else
        k_perform(PA_USER, &cmd_leading, amount, 6, selected ? 1 : 0, pixel, 1);
    return TRUE;
}

BOOL DispatchGraphicKey(KGEN_DOC* doc, UINT key, const GRAPHIC_KEY_MODIFIERS& m, GRAPHIC_KEY_VIEW* view) {
    if (!doc)
        return FALSE;
    // The keys that change the title ask first; a refusal is handled and changes nothing.
    auto changes = [&]() { return Confirmed(); };
    // Alt is tested before the rest, so Control held with it matters only for the up and down
    // arrows, where it limits the scaling to the height.
    if (m.alt) {
        switch (key) {
        case kPageUp: StepLayer(doc, 2); return TRUE;
        case kPageDown: StepLayer(doc, 1); return TRUE;
        case kKeyLeft: case kKeyRight: case kKeyUp: case kKeyDown:
            if (changes())
                NudgeGraphic(doc, key, 31, m.control && (key == kKeyUp || key == kKeyDown));
            return TRUE;
        case kInsert:
            if (changes())
                Cursor(17);
            return TRUE;
        case kDelete:
            if (changes()) {
                if (dynamic_cast<LAYER*>(doc->GetCurrentObject()))
                    k_perform(PA_USER, &cmd_layer_delete);
                else
                    k_perform(PA_USER, &cmd_text_delete, RowHasTab(doc) ? 33 : 10);
            }
            return TRUE;
        case kEquals: if (view) view->SendMenuCommand(34037); return TRUE;
        case kMinus: if (view) view->SendMenuCommand(34038); return TRUE;
        default: return FALSE;
        }
    }
    // This pair must be tested before Shift alone, or Shift+Control+Home would be taken for
    // Shift+Home.
    if (m.shift && m.control) {
        if (key == kEnd || key == kHome) {
            Cursor(key == kEnd ? (HaloStyle() ? 10 : 2) : (HaloStyle() ? 9 : 1), 1);
            return TRUE;
        }
        return FALSE;
    }
    if (m.shift) {
        switch (key) {
        case kTab: Cursor(12); return TRUE;
        // Shift+Enter acts as plain Enter: the call repeats once with all modifiers cleared and
        // ends in the last switch.
        case kEnter: return DispatchGraphicKey(doc, key, GRAPHIC_KEY_MODIFIERS{}, view);
        case kEnd: Cursor(HaloStyle() ? 2 : 10, 1); return TRUE;
        case kHome: Cursor(HaloStyle() ? 1 : 9, 1); return TRUE;
        case kKeyLeft: Cursor(3, 1); return TRUE;
        case kKeyUp: Cursor(5, 1); return TRUE;
        case kKeyRight: Cursor(4, 1); return TRUE;
        case kKeyDown: Cursor(6, 1); return TRUE;
        case kEquals: if (view) view->SendMenuCommand(34035); return TRUE;
        default: return FALSE;
        }
    }
    if (m.control) {
        // Codes 11 and 12, which Tab and Shift+Tab also send, go on the arrows that run along the
        // text. In a vertical field these are up and down, and left and right fall back to their
        // plain codes 3 and 4.
        const bool vertical = VerticalField(doc);
        switch (key) {
        case kPageUp: case kPageDown:
            if (!doc->IsHorizontalScroll())
                return FALSE;
            if (view)
                view->ScrollPage(TRUE, key == kPageUp ? -1 : 1);
            return TRUE;
        case kEnd: Cursor(HaloStyle() ? 10 : 2); return TRUE;
        case kHome: Cursor(HaloStyle() ? 9 : 1); return TRUE;
        case kKeyLeft: Cursor(vertical ? 3 : 12); return TRUE;
        case kKeyRight: Cursor(vertical ? 4 : 11); return TRUE;
        case kKeyUp: Cursor(!CurrentKeyField(doc) || vertical ? 11 : 5); return TRUE;
        case kKeyDown: Cursor(!CurrentKeyField(doc) || vertical ? 12 : 6); return TRUE;
        case kMinus: if (view) view->SendMenuCommand(34039); return TRUE;
        default: return FALSE;
        }
    }
    if (m.extra1 || m.extra2 || m.extra3) {
        // Keys other than arrows are turned away before the confirmation, so that no question is
        // asked for a key that does nothing here.
        if (!IsArrow(key))
            return FALSE;
        // If several extra modifiers are held, the first one wins. The scope chosen here counts
        // only without a selection, since NudgeGraphic replaces it with 31 otherwise.
        if (changes())
            NudgeGraphic(doc, key, m.extra1 ? 10 : m.extra2 ? 24 : 25, FALSE);
        return TRUE;
    }
    switch (key) {
    case kBack:
        if (changes())
            k_perform(PA_USER, &cmd_text_delete, doc->HasSelection() ? 31 : 30);
        return TRUE;
    case kTab: Cursor(11); return TRUE;
    case kEnter:
        // Without a current field or letter the key is left unhandled, and this is settled before
        // any confirmation is asked.
        if (!TextObject(doc))
            return FALSE;
        if (!changes())
            return TRUE;
        // Enter starts a new line only in insert mode; otherwise it just moves the cursor.
        if (doc->m_insertMode)
            k_perform(PA_USER, &cmd_newline, static_cast<FONT*>(nullptr), static_cast<KOBJ*>(nullptr), 0.0, 0.0, 1);
        else
            Cursor(13);
        return TRUE;
    case kEsc:
        // One press of Escape does one thing: it cancels a press under way in the view, else drops
        // the selection, else goes unhandled.
        if (view && view->CancelPress())
            return TRUE;
        if (doc->HasSelection()) {
            k_perform(PA_USER, &cmd_select, 29);
            return TRUE;
        }
        return FALSE;
    case kPageUp: case kPageDown:
        // With vertical scrolling on, the page keys belong to the view and never step through the
        // layers, even when there is no view.
        if (doc->IsVerticalScroll()) {
            if (view)
                view->ScrollPage(FALSE, key == kPageUp ? -1 : 1);
        } else {
            StepLayer(doc, key == kPageUp ? 2 : 1);
        }
        return TRUE;
    case kEnd: Cursor(HaloStyle() ? 2 : 10); return TRUE;
    case kHome: Cursor(HaloStyle() ? 1 : 9); return TRUE;
    case kKeyLeft: Cursor(3); return TRUE;
    case kKeyUp: Cursor(5); return TRUE;
    case kKeyRight: Cursor(4); return TRUE;
    case kKeyDown: Cursor(6); return TRUE;
    case kInsert:
        // The value sent is the opposite of the present mode, so the key works as a switch.
        if (changes())
            k_perform(PA_USER, &cmd_insert, doc->m_insertMode ? 0 : 1);
        return TRUE;
    case kDelete:
        if (changes())
            DeleteKey(doc, doc->HasSelection() ? 31 : 21);
        return TRUE;
    default: return FALSE;
    }
}
