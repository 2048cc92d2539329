// KGEN_VIEW: the mouse. A press places the text cursor, selects a layer or grabs the selection
// handle; moving with the button down extends the text selection or drags the handle, and the
// release turns the drag into one command. Everything the mouse changes goes through commands,
// so it is undone and recorded like typed text. Also the caret, the style font's keyboard ahead
// of the key handlers, and the click that activates the frame.
#include <afxwin.h>

#include <algorithm>

#include "app/CARET.h"
#include "app/MOUSE_CURSOR.h"
#include "app/PREFERENCE.h"
#include "app/STYLE_DOC.h"
#include "lang/KPerform.h"
#include "lang/KSystem.h"
#include "lang/RowCommands.h"
#include "render/CANVAS.h"
#include "render/GraphicCommands.h"
#include "render/KGEN_DOC.h"
#include "render/KGEN_FRAME.h"
#include "render/KGEN_VIEW.h"
#include "scene/FIELD.h"
#include "scene/FONT.h"
#include "scene/LAYER.h"
#include "scene/LETTER.h"
#include "scene/MARKER_SET.h"
#include "scene/MA_HANDLE.h"
#include "scene/NodeCommands.h"
#include "scene/SCRIPT_MAPPER.h"
#include "scene/Selection.h"
#include "scene/TextCursor.h"

namespace {

constexpr int kUnsetInt = static_cast<int>(0x80000000u);
constexpr int kSelected = 31;
// The scopes and directions of the select and text cursor commands used here.
enum { kSelectWord = 23, kSelectRow = 24, kSelectNoMore = 27, kSelectMore = 28, kCursorNearest = 19 };

void SelectWhat(int what) { k_perform(PA_USER, &cmd_select, what); }

// The point is in canvas coordinates. With select at 1 the selection is extended to the point;
// with 0 the cursor is just placed there.
void CursorAt(int flags, const D2POINT& point, int select) {
    k_perform(flags, &cmd_text_cursor, static_cast<int>(kCursorNearest), point.x, point.y, select, kUnsetInt);
}

// A letter's layer is its field.
LAYER* LayerOf(DNODE* node) {
    if (auto* letter = dynamic_cast<LETTER*>(node))
        return letter->GetField();
    return dynamic_cast<LAYER*>(node);
}

// The letter that a hit in the zone after a letter stands for: the next one, unless the letter
// itself ends a row or draws nothing.
LETTER* AfterLetter(LETTER* letter) {
    if (letter->Is(LF_BREAK))
        return letter;
    // The last letter has no next one and stands for itself, so the result is not null.
    LETTER* next = letter->Next();
    return next ? next : letter;
}

KGEN_FRAME* MouseFrameOf(CWnd* view) { return dynamic_cast<KGEN_FRAME*>(view->GetParentFrame()); }

// Unlike LayerOf, this gives null for a layer that is not a field.
FIELD* FieldOf(KNODE* node) {
    if (auto* letter = dynamic_cast<LETTER*>(node))
        return letter->GetField();
    return dynamic_cast<FIELD*>(node);
}

}  // namespace

// ---- hit testing ----

DNODE* KGEN_DOC::HitTestNode(const D2POINT& point, KNODE* start, KNODE* stop, int nearestOnly, int lettersOnly) {
    // The nodes are brought up to date first, so that the distances are measured on the current
    // layout.
    UpdateNodes();
    // A thousand canvas heights stand for "nothing found yet": a canvas 500 high gives 500000. A
    // node has to come nearer than that to count.
    const double reach = 1000 * CANVAS::Current().Height();
    DNODE* result = nullptr;
    double best = reach;
    LETTER* nearestLetter = nullptr;
    double nearestLetterDistance = reach;
    DNODE* nearestNode = nullptr;
    double nearestNodeDistance = reach;
    // The walk leaves out stop itself; a null start means from the root, and a null stop means to
    // the end.
    for (KNODE* n = start ? start : GetRoot(); n && n != stop; n = n->Step('n', FALSE)) {
        auto* node = dynamic_cast<DNODE*>(n);
        if (!node)
            continue;
        auto* letter = dynamic_cast<LETTER*>(node);
        if (lettersOnly && !letter)
            continue;
        if (LAYER* layer = LayerOf(node); layer && layer->IsLocked())
            continue;
        double d = reach;
        if (node->HitDistance(point, &d)) {
            // Once a letter is held, only a nearer letter replaces it. A letter at distance 5
            // followed by a layer at 2 keeps the letter, whereas a layer at 5 gives way to any hit
            // below 5.
            const bool letterFound = dynamic_cast<LETTER*>(result) != nullptr;
            if (d < best && (!letterFound || letter)) {
                result = node;
                best = d;
            }
        } else if (!nearestOnly && d < nearestNodeDistance) {
            nearestNode = node;
            nearestNodeDistance = d;
        }
        double e = reach;
        if (letter && letter->GetEpsilonDistance(point, &e) && e < nearestLetterDistance) {
            nearestLetter = AfterLetter(letter);
            nearestLetterDistance = e;
        }
    }
    if (result) {
        auto* letter = dynamic_cast<LETTER*>(result);
        PREFERENCE* preference = GetPreference();
        // With this preference on, a click in the second half of a letter means the gap after it,
        // so the next letter is returned. A break keeps the click for itself.
        if (letter && preference && preference->m_ibeam && !letter->Is(LF_BREAK) && letter->IsInSecondHalf(point))
            return AfterLetter(letter);
        return result;
    }
    // Real hits come first, then the zone after a letter, and last the nearest missed node.
    if (nearestLetter)
        return nearestLetter;
    return nearestOnly ? nullptr : nearestNode;
}

// ---- the view's side ----

int KGEN_VIEW::GetDisplayMode() const { return KGEN_DOC::GetDisplayMode(); }

MA_HANDLE* KGEN_VIEW::GetActiveHandle() const { return m_markers ? m_markers->GetActiveHandle() : nullptr; }

D2POINT KGEN_VIEW::DeviceToCanvas(POINT point) const {
    D2POINT p{static_cast<double>(point.x), static_cast<double>(point.y)};
    p.Transform(m_inverseViewMatrix);
    // Both coordinates are snapped after the inverse transform, so what goes on to hit tests and
    // commands lies on the canvas grid.
    return D2POINT{SnapToCanvasGrid(p.x, 10000), SnapToCanvasGrid(p.y, 10000)};
}

BOOL KGEN_VIEW::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_CHAR) {
        STYLE_DOC* style = GetStyleDoc();
        FONT* font = style ? style->GetFont() : nullptr;
        SCRIPT_MAPPER* keyboard = font ? font->GetKeyboardLayout() : nullptr;
        // The keyboard sees the character ahead of OnChar, with the repeat count from the low word
        // and the key flags from the high word. If it takes the character, TRUE stops the message
        // here and OnChar does not get it.
        if (keyboard && keyboard->PreTranslateChar(this, static_cast<unsigned>(msg->wParam),
                                                   LOWORD(msg->lParam), HIWORD(msg->lParam)))
            return TRUE;
    }
    return CScrollView::PreTranslateMessage(msg);
}

// ---- the caret ----

void KGEN_VIEW::PlaceCaret() {
    if (!m_caret)
        return;
    WRECT box;
    if (!GetCursorBox(box))
        return;
    const POINT top = CanvasToDevice(D2POINT{box.left, box.top});
    const POINT bottom = CanvasToDevice(D2POINT{box.left, box.bottom});
    // At a small zoom both ends can fall on the same pixel row, for example 100 and 100; the
    // height is then 1 and not 0.
    m_caret->SetSize(1, std::max(1, static_cast<int>(bottom.y - top.y)));
    m_caret->SetPosition(top.x, top.y);
}

void KGEN_VIEW::OnSetFocus(CWnd* old) {
    CScrollView::OnSetFocus(old);
    if (!m_caret)
        m_caret = std::make_unique<CARET>(this, 1, 1, CARET::KIND_SOLID);
    else
        m_caret->Create();
    // The caret marks the text cursor for the input method; the cursor marker is what the user
    // sees, and a blinking inversion would fight the pixels the view copies in outside painting.
    // Placed before it is hidden: a new height makes the caret anew, shown.
    PlaceCaret();
    // Calls to HideCaret add up, so it is called only while the caret counts as shown.
    if (m_caret->IsShown())
        ::HideCaret(m_hWnd);
}

void KGEN_VIEW::OnKillFocus(CWnd* next) {
    CScrollView::OnKillFocus(next);
    // Windows keeps one caret per message queue, so it is given up with the focus and made again
    // in OnSetFocus.
    m_caret.reset();
}

// ---- presses ----

void KGEN_VIEW::ClearTextDrag() {
    // A null node here tells OnMouseMove and OnLButtonUp that no text drag is running.
    m_textDragNode = nullptr;
    m_pressOffset = 0;
    m_selectedAtPress.RemoveAll();
    m_selectionModeAtPress = 0;
    m_fieldChanged = 0;
}

void KGEN_VIEW::OnLButtonDown(UINT flags, CPoint point) {
    CScrollView::OnLButtonDown(flags, point);
    // A press within the double-click time after a double click is a triple click.
    if (m_lastDoubleClick && GetTickCount() < m_lastDoubleClick + GetDoubleClickTime()) {
        // Cleared so that the next press is an ordinary one. The return comes before the capture
        // and the press state, so a triple click starts no drag and its release is ignored.
        m_lastDoubleClick = 0;
        SelectWhat(kSelectRow);
        return;
    }
    // The capture keeps moves and the release coming to this view when the pointer leaves it;
    // without it the press state could stay at 1.
    SetCapture();
    m_pressPoint = point;
    m_pressState = 1;
    KGEN_DOC* doc = GetDocument();
    MA_HANDLE* handle = GetActiveHandle();
    // The handle is tried before the nodes, so a press on it grabs it even where text or a layer
    // lies beneath.
    if (handle && handle->HitTest(point)) {
        handle->ResetHandles();
        m_dragging = TRUE;
    } else if (doc) {
        const BOOL control = (flags & MK_CONTROL) != 0;
        const D2POINT canvas = DeviceToCanvas(point);
        // Control brackets the press with two commands. A layer gets the closing one at once
        // below, a text drag not until OnLButtonUp.
        if (control)
            SelectWhat(kSelectMore);
        DNODE* hit = doc->HitTestNode(canvas, nullptr, nullptr, 1, 0);
        auto* layer = dynamic_cast<LAYER*>(hit);
        if (layer && !layer->IsLocked()) {
            k_perform(PA_USER, &cmd_layer_select, 0, GetLayerNumberOf(doc, layer));
            if (control)
                SelectWhat(kSelectNoMore);
            // A selection changes no pixels, so nothing else would build the layer's handle.
            doc->SetRedrawLevel(1);
            Refresh();
        } else {
            // The field is read before the cursor command moves it, so that the comparison below
            // can tell whether this press entered another field.
            FIELD* before = doc->GetCurrentField(0);
            CursorAt(PA_USER, canvas, 0);
            ClearTextDrag();
            // The state is saved after the cursor command, so RestorePressSelection goes back to
            // what the press produced and not to what was there before it.
            m_textDragNode = dynamic_cast<DNODE*>(doc->GetCurrentObject());
            auto* letter = dynamic_cast<LETTER*>(doc->GetCurrentObject());
            FIELD* field = letter ? letter->GetField() : nullptr;
            m_pressOffset = field ? field->GetRowAdvance() : 0.0;
            for (KNODE* n = doc->GetRoot(); n; n = n->Step('n', FALSE))
                if (auto* node = dynamic_cast<DNODE*>(n); node && node->IsSelected())
                    m_selectedAtPress.AddTail(node);
            m_selectionModeAtPress = doc->m_selectionMode;
            m_fieldChanged = doc->GetCurrentField(0) != before ? 1 : 0;
            Refresh();
        }
    }
    // The parent gets the press as well, with the point still in this view's client coordinates.
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_LBUTTONDOWN, flags, MAKELPARAM(point.x, point.y));
}

void KGEN_VIEW::RestorePressSelection() {
    KGEN_DOC* doc = GetDocument();
    if (!doc)
        return;
    // Goes back to the state saved at the press before the selection is extended again. Each
    // extension therefore starts from the press and not from the last move, which lets the
    // selection shrink when the pointer comes back.
    doc->SelectAll(0);
    doc->SetCurrentObject(m_textDragNode);
    if (auto* letter = dynamic_cast<LETTER*>(m_textDragNode.Get()); letter && m_pressOffset != 0)
        if (FIELD* field = letter->GetField())
            field->SetCursorX(m_pressOffset);
    POSITION position = m_selectedAtPress.GetHeadPosition();
    while (position)
        if (auto* node = dynamic_cast<DNODE*>(m_selectedAtPress.GetNext(position)))
            node->SetSelected(TRUE);
    // The nodes were marked one by one, so the count is taken again before the saved mode is put
    // back.
    doc->RecountSelected();
    doc->m_selectionMode = m_selectionModeAtPress;
}

void KGEN_VIEW::ExtendTextSelection(POINT point, int flags) {
    KGEN_DOC* doc = GetDocument();
    if (!doc)
        return;
    const D2POINT canvas = DeviceToCanvas(point);
    FIELD* field = doc->GetCurrentField(0);
    KNODE* start = nullptr;
    KNODE* stop = nullptr;
    // While a selection mode is on, the search stays inside the current field: it runs from the
    // field to the first node outside it.
    if (field && doc->m_selectionMode) {
        start = field;
        stop = field->NextOutside(FALSE);
    }
    auto* letter = dynamic_cast<LETTER*>(doc->HitTestNode(canvas, start, stop, 1, 1));
    const double offset = letter ? letter->DistanceTo(canvas) : 0.0;
    const double cursorOffset = field ? field->GetRowAdvance() : 0.0;
    // Most small moves stay at the same letter and offset, and returning here spares them the
    // restore and a command.
    if (letter == doc->GetCurrentObject() && offset == cursorOffset)
        return;
    RestorePressSelection();
    // When the press itself entered another field, coming back to the press letter leaves the
    // plain cursor and selects nothing.
    if (!letter || (letter == m_textDragNode && m_fieldChanged))
        return;
    const bool atPress = letter == m_textDragNode;
    if (atPress && offset == m_pressOffset)
        return;
    // Within the press letter the selection grows only when the cursor crosses its start.
    const bool sameSide = (m_pressOffset == 0) == (offset == 0);
    // Within the press letter, going from offset 0 to 3 crosses its start and extends the
    // selection, while going from 2 to 5 stays on one side and just moves the cursor. Another
    // letter always extends it.
    CursorAt(flags, canvas, atPress && sameSide ? 0 : 1);
}

// ---- moves ----

void KGEN_VIEW::AutoScroll(POINT point) {
    KGEN_DOC* doc = GetDocument();
    if (!doc)
        return;
    // The far edges lie just past the last pixel. With a client area from 0 to 400, y 399 does
    // nothing, 400 scrolls down and 0 already scrolls up. A call sends at most one line per
    // direction, so scrolling goes on only as the mouse moves.
    const RECT& client = m_clientRect;
    if (doc->IsVerticalScroll()) {
        if (point.y >= client.bottom)
            SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
        else if (point.y <= client.top)
            SendMessage(WM_VSCROLL, SB_LINEUP, 0);
    }
    if (doc->IsHorizontalScroll()) {
        if (point.x >= client.right)
            SendMessage(WM_HSCROLL, SB_LINERIGHT, 0);
        else if (point.x <= client.left)
            SendMessage(WM_HSCROLL, SB_LINELEFT, 0);
    }
}

void KGEN_VIEW::OnMouseMove(UINT flags, CPoint point) {
    CScrollView::OnMouseMove(flags, point);
    if (m_pressState == 2)
        return;
    // Kept in a member because the release uses it too: ApplyHandleDrag goes by the Control key as
    // it was at the last move.
    m_constrain = flags & MK_CONTROL;
    KGEN_DOC* doc = GetDocument();
    if (m_textDragNode) {
        if (m_pressState == 1) {
            // Moves run the cursor command with PA_NO_ECHO; OnLButtonUp runs it once more without
            // that flag.
            ExtendTextSelection(point, PA_USER | PA_NO_ECHO);
            AutoScroll(point);
        }
        return;
    }
    const BOOL alternate = (doc && doc->m_selectionMode) || m_constrain;
    MA_HANDLE* handle = GetActiveHandle();
    if (!handle) {
        (alternate ? g_cursorMarker : g_cursorArrow).UpdateCurrent();
        return;
    }
    // The hit is not tested again while the button is down, so the part that was grabbed stays the
    // same for the whole drag.
    if (m_pressState != 1)
        handle->HitTest(point);
    const int id = handle->GetHandleCursor(alternate);
    if (id == 0)
        g_cursorArrow.UpdateCurrent();
    else if (MOUSE_CURSOR* cursor = id == 2015 ? &g_cursorMarker : MarkerCursor(id))
        cursor->UpdateCurrent();
    if (m_pressState == 1 && m_dragging && handle->m_hit) {
        // Both the press point and the present one are passed, so the drag is measured from the
        // press and not added up move by move.
        handle->MoveTo(this, m_pressPoint.x, m_pressPoint.y, point.x, point.y, m_constrain);
        AutoScroll(point);
    }
}

// ---- releases ----

void KGEN_VIEW::ApplyHandleDrag(MA_HANDLE* handle) {
    KGEN_DOC* doc = GetDocument();
    if (!doc)
        return;
    // A drag that would change a title the editor lends asks first; a refusal leaves it as it was.
    if (!confirm_linked_edit()) {
        doc->SetLayoutPending();
        return;
    }
    KNODE* current = doc->GetCurrentObject();
    // The display mode decides what a drag means: 0 sizes or moves, 1 scales or moves, 2 rotates
    // or skews, and 3 kerns or changes leading. Scaling needs a field as the current object;
    // otherwise mode 1 acts as mode 0.
    int mode = KGEN_DOC::GetDisplayMode();
    if (mode == 1 && !dynamic_cast<FIELD*>(current))
        mode = 0;
    const int hit = handle->m_hit;
    const double sx = handle->m_scaleX, sy = handle->m_scaleY;
    const double unset = K_NOVAL_REAL;
    if (mode == 0 || mode == 1) {
        // Either s gives one factor for both directions, or x and y give them separately; what is
        // not used is passed as unset.
        auto sizeBy = [&](double s, double x, double y, int pin) {
            if (mode == 1)
                k_perform(PA_USER, &cmd_scale, s, x, y, pin, kSelected, 0);
            else
                k_perform(PA_USER, &cmd_size, s, x, y, pin, kSelected);
        };
        if (hit >= MA_HANDLE::kHitTopLeft && hit <= MA_HANDLE::kHitBottomLeft) {
            static const int kCornerPin[4] = {1, 0, 3, 2};  // the opposite corner stays
            // The index relies on the four corner hits having consecutive values in the order of
            // the table: kHitTopLeft takes entry 0 and pin 1, kHitBottomLeft entry 3 and pin 2.
            const int pin = kCornerPin[hit - MA_HANDLE::kHitTopLeft];
            if (m_constrain) {
                if (sx != 1)
                    sizeBy(sx, unset, unset, pin);
            } else if (sy != 1) {
                // A change of height sends both factors, even when the width is still 1. With sx 2
                // and sy 1 the next branch runs instead and leaves the height unset.
                sizeBy(unset, sx, sy, pin);
            } else if (sx != 1) {
                sizeBy(unset, sx, unset, pin);
            }
        } else if (hit == MA_HANDLE::kHitTopMiddle || hit == MA_HANDLE::kHitBottomMiddle) {
            // An edge pins a corner on the opposite edge. Pin 2, the corner opposite
            // kHitBottomLeft, therefore serves both the bottom and the left edge.
            if (sy != 1)
                sizeBy(unset, unset, sy, hit == MA_HANDLE::kHitTopMiddle ? 0 : 2);
        } else if (hit == MA_HANDLE::kHitMiddleRight || hit == MA_HANDLE::kHitMiddleLeft) {
            if (sx != 1)
                sizeBy(unset, sx, unset, hit == MA_HANDLE::kHitMiddleRight ? 3 : 2);
        } else {
            // A hit that is neither a corner nor an edge moves the selection; with no distance
            // covered, no command is run.
            if (handle->m_moveX != 0 || handle->m_moveY != 0)
                k_perform(PA_USER, &cmd_position, handle->m_moveX, handle->m_moveY, kSelected, 0);
            doc->SetRedrawLevel(1);
        }
    } else if (mode == 2) {
        auto* node = dynamic_cast<DNODE*>(current);
        // A layer that is a textured shape is neither rotated nor skewed.
        if (!(node && dynamic_cast<LAYER*>(node) && node->IsTexturedShape())) {
            const bool body = (hit >= MA_HANDLE::kHitLeft && hit <= MA_HANDLE::kHitRight) || hit == MA_HANDLE::kHitInside;
            if (body && handle->m_rotation != 0)
                k_perform(PA_USER, &cmd_rotate, handle->m_rotation, kSelected, 0);
            else if (hit == MA_HANDLE::kHitTopRight && handle->m_cornerSkew != 0)
                k_perform(PA_USER, &cmd_skew, handle->m_cornerSkew, 0, kSelected, 0);
        }
    } else if (mode == 3 && FieldOf(current)) {
        // Across the rows is leading, along them kerning; a vertical field turns them round.
        const bool vertical = FieldOf(current)->IsVertical();
        const double amount = handle->m_skewAmount;
        enum { kLeft = 3, kRight = 4, kUp = 5, kDown = 6 };
        auto kern = [&](int direction) { k_perform(PA_USER, &cmd_kern, amount, direction, kSelected, kUnsetInt); };
        auto leading = [&](int direction) {
            k_perform(PA_USER, &cmd_leading, amount, direction, kUnsetInt, kUnsetInt, kUnsetInt);
        };
        // In a horizontal field the top and bottom handles change leading upwards or downwards,
        // and the side handles kern. In a vertical field the top and bottom handles kern and the
        // sides change leading.
        if (amount != 0) {
            if (hit == MA_HANDLE::kHitTopMiddle || hit == MA_HANDLE::kHitBottomMiddle) {
                if (vertical)
                    kern(kRight);
                else
                    leading(hit == MA_HANDLE::kHitTopMiddle ? kUp : kDown);
            } else if (hit == MA_HANDLE::kHitMiddleRight) {
                vertical ? leading(kUp) : kern(kRight);
            } else if (hit == MA_HANDLE::kHitMiddleLeft) {
                vertical ? leading(kUp) : kern(FieldOf(current)->GetBaseline() ? kRight : kLeft);
            }
        }
    }
    doc->SetLayoutPending();
}

void KGEN_VIEW::OnLButtonUp(UINT flags, CPoint point) {
    CScrollView::OnLButtonUp(flags, point);
    // The release after a double or triple click finds state 0 and ends here, since neither leaves
    // a press open.
    if (m_pressState == 0)
        return;
    const bool cancelled = m_pressState == 2;
    KGEN_DOC* doc = GetDocument();
    if (m_textDragNode) {
        // The restore has to come before the final extension. Without it the cursor would already
        // stand where the last move put it, and ExtendTextSelection would return without running
        // the command that has no PA_NO_ECHO. After a cancel the restore alone undoes the drag.
        RestorePressSelection();
        if (!cancelled)
            ExtendTextSelection(point, PA_USER);
        ClearTextDrag();
        if (flags & MK_CONTROL)
            SelectWhat(kSelectNoMore);
    } else if (MA_HANDLE* handle = m_dragging ? GetActiveHandle() : nullptr) {
        handle->DrawXor(this);
        if (!cancelled)
            ApplyHandleDrag(handle);
    }
    m_dragging = FALSE;
    ReleaseCapture();
    if (cancelled && doc)
        doc->UpdateAllViews(nullptr);
    m_pressState = 0;
    m_constrain = 0;
    Refresh();
}

void KGEN_VIEW::OnLButtonDblClk(UINT flags, CPoint point) {
    CScrollView::OnLButtonDblClk(flags, point);
    // The second press of a double click comes here and not to OnLButtonDown, so a press that is
    // still open is closed without applying anything.
    if (m_pressState != 0) {
        m_pressState = 0;
        m_dragging = FALSE;
        ReleaseCapture();
        ClearTextDrag();
    }
    KGEN_DOC* doc = GetDocument();
    MA_HANDLE* handle = GetActiveHandle();
    // The neutral values are 1 for the scales and 0 for the rest; any other value means that the
    // handle was dragged, and then no word is selected.
    const bool handleDrag = handle && (handle->m_moveX != 0 || handle->m_moveY != 0 || handle->m_scaleX != 1 ||
                                       handle->m_scaleY != 1 || handle->m_rotation != 0 ||
                                       handle->m_cornerSkew != 0 || handle->m_skewAmount != 0);
    if (!doc || handleDrag)
        return;
    FIELD* field = doc->GetCurrentField(0);
    if (field && GetCurrentLayer(doc) == field) {
        SelectWhat(kSelectWord);
        // Starts the time in which OnLButtonDown takes the next press as a triple click and
        // selects the row.
        m_lastDoubleClick = GetTickCount();
        Refresh();
    }
}

// ---- activation ----

void KGEN_VIEW::OnChildActivate() {
    CScrollView::OnChildActivate();
    // Child activation turns a mark of 1 into 2 and any other value into 0; OnMouseActivate acts
    // on 2 alone.
    if (KGEN_FRAME* frame = MouseFrameOf(this))
        frame->m_activationMark = frame->m_activationMark == 1 ? 2 : 0;
}

int KGEN_VIEW::OnMouseActivate(CWnd* desktop, UINT hit, UINT message) {
    CScrollView::OnMouseActivate(desktop, hit, message);
    int answer = MA_ACTIVATE;
    KGEN_FRAME* frame = MouseFrameOf(this);
    if (frame && frame->m_activationMark == 2) {
        POINT cursor{0, 0};
        ::GetCursorPos(&cursor);
        ScreenToClient(&cursor);
        MA_HANDLE* handle = GetActiveHandle();
        // The click that activates the frame is swallowed, so it does not also move the cursor or
        // change the selection. A click on the handle is let through, so that a drag can start
        // with it.
        if (!(handle && handle->HitTest(cursor)))
            answer = MA_ACTIVATEANDEAT;
    }
    // The mark holds for one click; the next one finds 0 and is handled normally.
    if (frame)
        frame->m_activationMark = 0;
    SetFocus();
    return answer;
}
