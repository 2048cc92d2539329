/*
 * Runs a time field edited by keyboard, mouse and step buttons. TimeEdit holds the time and splits
 * it into segments; keys and clicks choose a field, step it or type into it, and each accepted
 * change goes to the parent as WM_TIME_CHANGED. TimecodeCtrl wraps that edit, feeds it the step
 * buttons' messages and passes its notifications on under its own control id. Typed numbers are
 * collected until typing finishes, so that a separator can still decide which fields they belong
 * to. Focus changes, steps and field selection all finish the typing first.
 */
#include "model/TimecodeCtrl.h"

#include <commctrl.h>

#include "model/DibSectionDC.h"
#include "shell/Fonts.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/ZandorApp.h"

namespace {

const UINT kNextField = 33053;
const UINT kPreviousField = 33054;
const UINT kTabAccelerators = 1399;

// The segments of H:MM:SS.FF and the field each belongs to.
const char* const kSegmentTexts[7] = {"H", ":", "MM", ":", "SS", ".", "FF"};
// A separator carries the field to its left, so a click on the first ':' selects the hours.
const int kSegmentFields[7] = {TimeEdit::fieldHours,   TimeEdit::fieldHours,   TimeEdit::fieldMinutes,
                               TimeEdit::fieldMinutes, TimeEdit::fieldSeconds, TimeEdit::fieldSeconds,
                               TimeEdit::fieldFrames};

// The first segment each format shows.
int FirstSegment(int format) {
    // The results are all even, so each one points at a number and also gives the first visible
    // field through kSegmentFields.
    switch (format) {
    case TimeEdit::formatMinutes:
        return 2;
    case TimeEdit::formatSeconds:
        return 4;
    case TimeEdit::formatFrames:
        return 6;
    default:
        return 0;
    }
}

int Fps() {
    int fps = Timecode::GetFramesPerSecond();
    return fps > 0 ? fps : 1;
}

}  // namespace

// ---- TimeEdit --------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(TimeEdit, CWnd)

BEGIN_MESSAGE_MAP(TimeEdit, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_GETDLGCODE()
    ON_WM_LBUTTONDOWN()
    ON_WM_KEYDOWN()
    ON_WM_CHAR()
    ON_WM_KILLFOCUS()
    ON_MESSAGE(WM_TIME_EDIT_STEPPING, TimeEdit::OnStepping)
    ON_COMMAND(kNextField, TimeEdit::OnNextField)
    ON_COMMAND(kPreviousField, TimeEdit::OnPreviousField)
END_MESSAGE_MAP()

TimeEdit::TimeEdit()
    : m_time(0),
      m_maximum(1),
      m_minimumFrames(1),
      m_digitsTyped(0),
      m_framesFixed(FALSE),
      m_stepping(FALSE),
      m_frameStep(1),
      m_selectedField(fieldNone),
      m_format(formatFull),
      m_selectedText(RGB(0, 0, 0)),
      m_selectedBack(RGB(255, 255, 255)),
      m_normalText(RGB(255, 255, 255)),
      m_normalBack(RGB(0, 0, 0)) {}

BOOL TimeEdit::Create(UINT id, CWnd* parent, const RECT& rect, COLORREF selectedText, COLORREF selectedBack,
                      COLORREF normalText, COLORREF normalBack) {
    static CString className;
    if (className.IsEmpty())
        className = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
    if (!CWnd::Create(className, "ZandorTimeEdit", WS_CHILD | WS_VISIBLE, rect, parent, id))
        return FALSE;
    // Measuring needs a device context of this window, so it can only happen once the window
    // exists.
    Layout();
    m_picture.CreateDIBSection(rect.right - rect.left, rect.bottom - rect.top, 8, TRUE);
    m_selectedText = selectedText;
    m_selectedBack = selectedBack;
    m_normalText = normalText;
    m_normalBack = normalBack;
    return TRUE;
}

void TimeEdit::Layout() {
    // Segments in front of the first visible one stay empty, and an empty rectangle never contains
    // a clicked point.
    for (CRect& segment : m_segments)
        segment.SetRectEmpty();
    CClientDC dc(this);
    Fonts* fonts = GetFonts();
    CFont* font = fonts ? fonts->GetLargeFixedFont() : NULL;
    CFont* previous = font ? dc.SelectObject(font) : NULL;
    int x = 0;
    for (int i = FirstSegment(m_format); i < 7; ++i) {
        CRect rect(x, 0, x, 0);
        // DT_CALCRECT draws nothing; it widens the rectangle to the text, and its right edge is
        // where the next segment starts.
        dc.DrawText(kSegmentTexts[i], -1, &rect, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        rect.bottom += 2;
        m_segments[i] = rect;
        x = rect.right;
    }
    if (font)
        dc.SelectObject(previous);
}

void TimeEdit::SetTime(Timecode time) {
    // The parent knows this time already, so it is recorded even when the display does not change,
    // and no notification goes back.
    m_parentTime = time;
    if (time != m_time) {
        m_time = time;
        Repaint();
    }
}

void TimeEdit::Clamp() {
    if (m_time > m_maximum)
        m_time = m_maximum;
}

void TimeEdit::Repaint() {
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

void TimeEdit::NotifyChanged() {
    // Recorded before the synchronous send, so that a FinishTyping reached from inside the
    // parent's handler does not report the same time again.
    m_parentTime = m_time;
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_TIME_CHANGED, GetDlgCtrlID(), m_time.GetValue());
}

void TimeEdit::TakeFocus() {
    if (::GetFocus() != m_hWnd) {
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_TIME_EDIT_FOCUS, 0, 0);
        SetFocus();
    }
}

void TimeEdit::SelectField(int field) {
    // A field chosen ends what was being typed.
    FinishTyping();
    MoveToField(field);
}

// Unlike SelectField this leaves the typing open, so TypeDigit can move on after two digits and a
// later separator can still reinterpret all the numbers.
void TimeEdit::MoveToField(int field) {
    m_selectedField = field;
    m_digitsTyped = 0;
    Clamp();
    Repaint();
}

int TimeEdit::FieldValue(int field) const {
    switch (field) {
    case fieldHours:
        return m_time.GetHours();
    case fieldMinutes:
        return m_time.GetMinutes();
    case fieldSeconds:
        return m_time.GetSeconds();
    default:
        return m_time.GetFrames();
    }
}

void TimeEdit::SetFieldValue(int field, int value) {
    switch (field) {
    case fieldHours:
        m_time.SetHours(value);
        break;
    case fieldMinutes:
        m_time.SetMinutes(value);
        break;
    case fieldSeconds:
        m_time.SetSeconds(value);
        break;
    default:
        m_time.SetFrames(m_framesFixed ? 0 : value);
        break;
    }
}

// A full field goes to 0 and carries into the next larger one by recursion. With a step of 1 at 30
// frames per second, 0:59:59.29 becomes 1:00:00.00 through all four cases.
void TimeEdit::StepUp(int field) {
    switch (field) {
    case fieldHours:
        m_time.SetHours(m_time.GetHours() + 1);
        break;
    case fieldMinutes:
        if (m_time.GetMinutes() < 59) {
            m_time.SetMinutes(m_time.GetMinutes() + 1);
        } else if (m_format != formatMinutes) {
            m_time.SetMinutes(0);
            StepUp(fieldHours);
        }
        break;
    case fieldSeconds:
        if (m_time.GetSeconds() < 59) {
            m_time.SetSeconds(m_time.GetSeconds() + 1);
        } else if (m_format != formatSeconds) {
            m_time.SetSeconds(0);
            StepUp(fieldMinutes);
        }
        break;
    default: {
        if (m_framesFixed) {
            m_time.SetFrames(0);
            break;
        }
        if (m_format == formatFrames)
            break;
        int f = m_time.GetFrames() + m_frameStep;
        if (f >= Fps()) {
            m_time.SetFrames(f - Fps());
            StepUp(fieldSeconds);
        } else {
            m_time.SetFrames(f);
        }
        break;
    }
    }
}

// Borrows from a larger field only when one above it is not zero, so minutes and seconds stop at
// 0. With a step of 1 at 30 frames per second, 1:00:00.00 becomes 0:59:59.29.
void TimeEdit::StepDown(int field) {
    switch (field) {
    case fieldHours:
        if (m_time.GetHours() > 0)
            m_time.SetHours(m_time.GetHours() - 1);
        break;
    case fieldMinutes:
        if (m_time.GetMinutes() > 0) {
            m_time.SetMinutes(m_time.GetMinutes() - 1);
        } else if (m_time.GetHours() > 0) {
            m_time.SetMinutes(59);
            StepDown(fieldHours);
        }
        break;
    case fieldSeconds:
        if (m_time.GetSeconds() > 0) {
            m_time.SetSeconds(m_time.GetSeconds() - 1);
        } else if (m_time.GetHours() > 0 || m_time.GetMinutes() > 0) {
            m_time.SetSeconds(59);
            StepDown(fieldMinutes);
        }
        break;
    default: {
        if (m_framesFixed) {
            m_time.SetFrames(0);
            break;
        }
        int f = m_time.GetFrames() - m_frameStep;
        // Within the first second a step that would fall below the minimum is dropped whole: with
        // the initial minimum of 1, 0:00:00.01 stays as it is.
        if (m_time.GetHours() == 0 && m_time.GetMinutes() == 0 && m_time.GetSeconds() == 0 && f < m_minimumFrames)
            break;
        if (f < 0) {
            m_time.SetFrames(f + Fps());
            StepDown(fieldSeconds);
        } else {
            m_time.SetFrames(f);
        }
        break;
    }
    }
}

void TimeEdit::Step(BOOL up) {
    // Typed digits are settled first, so the step starts from the time they stand for. If no field
    // is selected, the default cases step the frames.
    FinishTyping();
    if (up)
        StepUp(m_selectedField);
    else
        StepDown(m_selectedField);
    Clamp();
    Repaint();
    NotifyChanged();
    // Paints at once instead of waiting for the queue to run empty, so each step is visible while
    // a button keeps sending.
    UpdateWindow();
}

// Each digit is recorded twice: in m_typed, from which everything can be read anew once a
// separator arrives, and, as long as there is none, directly in the selected field.
void TimeEdit::TypeDigit(int digit) {
    if (m_selectedField == fieldNone || m_bRefused)
        return;
    BeginTyping();
    // A number is closed by its second digit or by a separator; the next digit then opens a new
    // one.
    if (m_typed.empty() || m_typed.back().closed) {
        m_typed.push_back(Typed{digit, FALSE, 0});
    } else {
        Typed& last = m_typed.back();
        last.value = 10 * last.value + digit;
        last.closed = TRUE;
    }
    if (m_bSeparated) {
        ShowTyped();
        return;
    }
    // The first digit is only displayed. The parent hears of it when a second digit follows or the
    // typing finishes.
    if (m_digitsTyped == 0) {
        SetFieldValue(m_selectedField, digit);
        m_digitsTyped = 1;
        Clamp();
        Repaint();
        return;
    }
    // Typing 3 and then 5 gives 35. In the minutes, 7 and then 5 gives 75, which SetMinutes turns
    // into 0.
    SetFieldValue(m_selectedField, 10 * FieldValue(m_selectedField) + digit);
    // When only frames are shown there is no other field to move to, so the selection stays.
    if (!(m_format == formatFrames && m_selectedField == fieldFrames))
        MoveToField(FieldAfter(m_selectedField));
    m_digitsTyped = 0;
    Clamp();
    Repaint();
    NotifyChanged();
}

void TimeEdit::TypeSeparator(char separator) {
    // Before a number a separator says nothing.
    if (m_selectedField == fieldNone || m_bRefused || !m_bTyping || m_typed.empty())
        return;
    Typed& last = m_typed.back();
    if (last.separator) {  // two in a row
        RefuseTyped();
        return;
    }
    last.closed = TRUE;
    last.separator = separator;
    // From now on the digits go through ShowTyped, which places all the numbers again after each
    // key.
    m_bSeparated = TRUE;
    ShowTyped();
}

void TimeEdit::BeginTyping() {
    if (m_bTyping)
        return;
    m_bTyping = TRUE;
    m_bSeparated = FALSE;
    m_bRefused = FALSE;
    // The time and field before the first digit are kept because ReadTyped builds on them and a
    // refusal returns to them.
    m_typedFrom = m_time;
    m_typedField = m_selectedField;
    m_typed.clear();
}

// Places the typed numbers in the form without changing the control. It needs at least one number
// in m_typed, which holds because m_bSeparated is set only after one exists. With finally TRUE an
// oversized value fails; otherwise it is shown at its limit, since more keys may follow.
BOOL TimeEdit::ReadTyped(BOOL finally, Timecode& time, int& next) const {
    // The fields the format shows, in the order of the form.
    int fields[4];
    int count = 0;
    // Counting up with ++f relies on the field constants being consecutive from hours to frames.
    for (int f = kSegmentFields[FirstSegment(m_format)]; f <= fieldFrames; ++f)
        fields[count++] = f;
    const int n = static_cast<int>(m_typed.size());
    // In the form a ':' follows the hours or the minutes and the '.' the seconds.
    auto fits = [&](int at) {
        if (at < 0 || at + n > count)
            return false;
        for (int i = 0; i < n; ++i) {
            // A number without a separator holds 0 here and fits any field, so only typed
            // separators restrict the place.
            const char separator = m_typed[i].separator;
            const int field = fields[at + i];
            if ((separator == ':' && field != fieldHours && field != fieldMinutes) ||
                (separator == '.' && field != fieldSeconds))
                return false;
        }
        return true;
    };
    // From the field the typing began in when the text fits there, else from the first place in
    // the form where it fits.
    int at = -1;
    // In the full form, "1:30" begun in the minutes is 1 minute 30 seconds. Begun in the seconds
    // it does not fit, since ':' cannot follow them, and the search from the front makes it 1 hour
    // 30 minutes.
    for (int i = 0; i < count; ++i)
        if (fields[i] == m_typedField)
            at = i;
    if (!fits(at)) {
        at = -1;
        for (int i = 0; i < count && at < 0; ++i)
            if (fits(i))
                at = i;
    }
    if (at < 0)
        return FALSE;
    // The fields before the text keep their time, those after it are 0.
    time = m_typedFrom;
    for (int i = at; i < count; ++i) {
        const int field = fields[i];
        int value = i < at + n ? m_typed[i - at].value : 0;
        if (field == fieldFrames && m_framesFixed)
            value = 0;
        const int largest = field == fieldHours ? 99 : field == fieldFrames ? Fps() - 1 : 59;
        // For 75 in the minutes the display shows 59 while typing goes on, but finishing refuses
        // the whole text.
        if (value > largest) {
            if (finally)
                return FALSE;
            value = largest;
        }
        switch (field) {
        case fieldHours:
            time.SetHours(value);
            break;
        case fieldMinutes:
            time.SetMinutes(value);
            break;
        case fieldSeconds:
            time.SetSeconds(value);
            break;
        default:
            time.SetFrames(value);
            break;
        }
    }
    // An open number keeps its own field selected for a second digit; a closed one selects the
    // following field, or fieldNone when the form has no more.
    if (!m_typed.back().closed)
        next = fields[at + n - 1];
    else
        next = at + n < count ? fields[at + n] : static_cast<int>(fieldNone);
    return TRUE;
}

void TimeEdit::ShowTyped() {
    Timecode time;
    int next = fieldNone;
    if (!ReadTyped(FALSE, time, next)) {
        RefuseTyped();
        return;
    }
    m_time = time;
    Clamp();
    if (next == fieldNone) {
        // The form is full: the time is taken, and typing starts again at its first field.
        if (FinishTyping())
            MoveToField(kSegmentFields[FirstSegment(m_format)]);
        return;
    }
    m_selectedField = next;
    // An open last number counts as one digit typed, matching the field that ReadTyped has just
    // selected.
    m_digitsTyped = m_typed.back().closed ? 0 : 1;
    Repaint();
}

void TimeEdit::RefuseTyped() {
    ::MessageBeep(MB_ICONEXCLAMATION);
    // m_bTyping stays set, so further digits and separators are ignored until FinishTyping clears
    // both flags.
    m_bRefused = TRUE;
    m_time = m_typedFrom;
    m_selectedField = m_typedField;
    m_digitsTyped = 0;
    Repaint();
    // Earlier numbers of the same typing may have been reported already, in which case the parent
    // must be told of the return to the old time.
    if (m_time != m_parentTime)
        NotifyChanged();
}

// Ends the typing and returns FALSE if the text was refused. Without a separator m_time already
// holds the digits, so only separated text is read again, this time with the strict limits.
BOOL TimeEdit::FinishTyping() {
    if (!m_bTyping)
        return TRUE;
    BOOL taken = !m_bRefused;
    if (m_bSeparated && taken) {
        Timecode time;
        int next = fieldNone;
        if (ReadTyped(TRUE, time, next)) {
            m_time = time;
            Clamp();
        } else {
            ::MessageBeep(MB_ICONEXCLAMATION);
            m_time = m_typedFrom;
            m_selectedField = m_typedField;
            taken = FALSE;
        }
    }
    // The typing state is cleared before the parent is notified, so a call back into this control
    // finds no typing in progress.
    m_bTyping = FALSE;
    m_bSeparated = FALSE;
    m_bRefused = FALSE;
    m_typed.clear();
    m_digitsTyped = 0;
    Repaint();
    // A field's first digit too: the parent has the time the field shows.
    if (m_time != m_parentTime)
        NotifyChanged();
    return taken;
}

int TimeEdit::FieldAfter(int field) const {
    switch (field) {
    case fieldMinutes:
        return fieldSeconds;
    case fieldSeconds:
        return fieldFrames;
    case fieldFrames:
        // After the frames the selection wraps to the first visible field: the seconds in
        // formatSeconds, the hours in the full form.
        return kSegmentFields[FirstSegment(m_format)];
    default:
        return fieldMinutes;
    }
}

void TimeEdit::NextField() { SelectField(FieldAfter(m_selectedField)); }

void TimeEdit::PreviousField() {
    int field;
    switch (m_selectedField) {
    case fieldMinutes:
        // The first visible field wraps back to the frames, so hidden fields are skipped.
        field = m_format == formatMinutes ? fieldFrames : fieldHours;
        break;
    case fieldSeconds:
        field = m_format == formatSeconds ? fieldFrames : fieldMinutes;
        break;
    case fieldFrames:
        field = m_format == formatFrames ? fieldFrames : fieldSeconds;
        break;
    default:
        field = fieldFrames;
        break;
    }
    SelectField(field);
}

BOOL TimeEdit::PreTranslateMessage(MSG* msg) {
    // Tab and Shift+Tab step through the fields where the program carries the table for them.
    if ((msg->message == WM_KEYDOWN || msg->message == WM_KEYUP) && msg->wParam == VK_TAB) {
        if (HACCEL table = ::LoadAcceleratorsA(AfxGetInstanceHandle(), MAKEINTRESOURCE(kTabAccelerators))) {
            // A match arrives as WM_COMMAND at this window, where the message map leads to
            // OnNextField or OnPreviousField. Without the table, Tab goes on to the base class.
            if (::TranslateAcceleratorA(m_hWnd, table, msg))
                return TRUE;
        }
    }
    return CWnd::PreTranslateMessage(msg);
}

// Inside a dialog this keeps arrows, Tab, Return and Escape coming here instead of being used for
// dialog navigation.
UINT TimeEdit::OnGetDlgCode() { return DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTCHARS; }

// OnPaint covers the area from an off-screen picture, so erasing first would only add flicker.
BOOL TimeEdit::OnEraseBkgnd(CDC*) { return TRUE; }

// Lets a window ask, while it handles WM_TIME_CHANGED, whether TimecodeCtrl is just passing a
// change on.
LRESULT TimeEdit::OnStepping(WPARAM, LPARAM) { return m_stepping; }

void TimeEdit::OnLButtonDown(UINT, CPoint point) {
    TakeFocus();
    // A click that hits none of the first six segments, such as one to the right of the text,
    // selects the frames.
    int field = fieldFrames;
    for (int i = 0; i < 6; ++i) {
        if (m_segments[i].PtInRect(point)) {
            field = kSegmentFields[i];
            break;
        }
    }
    SelectField(field);
}

void TimeEdit::OnKeyDown(UINT key, UINT, UINT) {
    // Digits are taken from key codes here and separators from characters in OnChar, so neither is
    // handled twice.
    if (key >= '0' && key <= '9') {
        TypeDigit(key - '0');
    } else if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) {
        TypeDigit(key - VK_NUMPAD0);
    } else if (key == VK_RETURN || key == VK_ESCAPE) {
        // Escape takes the typed time just as Return does, and the parent has it before
        // WM_TIME_EDIT_DONE arrives.
        FinishTyping();
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_TIME_EDIT_DONE, 0, 0);
    } else if (key == VK_HOME) {
        SelectField(fieldHours);
    } else if (key == VK_END) {
        SelectField(fieldFrames);
    } else if (key == VK_LEFT) {
        OnPreviousField();
    } else if (key == VK_RIGHT) {
        OnNextField();
    } else if (key == VK_UP) {
        Step(TRUE);
    } else if (key == VK_DOWN) {
        Step(FALSE);
    }
}

void TimeEdit::OnChar(UINT ch, UINT, UINT) {
    // The separators of the form the field shows; other characters do nothing.
    if (ch == ':' || ch == '.')
        TypeSeparator(static_cast<char>(ch));
}

void TimeEdit::OnNextField() {
    if (::GetFocus() == m_hWnd) {
        NextField();
    } else {
        TakeFocus();
        SelectField(fieldMinutes);
    }
}

void TimeEdit::OnPreviousField() {
    if (::GetFocus() == m_hWnd) {
        PreviousField();
    } else {
        TakeFocus();
        SelectField(fieldMinutes);
    }
}

void TimeEdit::OnKillFocus(CWnd* next) {
    FinishTyping();
    HWND to = next ? next->GetSafeHwnd() : NULL;
    int id = to ? ::GetDlgCtrlID(to) : 0;
    // A click on a step button leaves the selection in place.
    if (to && ::GetParent(to) == ::GetParent(m_hWnd) && (id == ID_TIMECODE_UP || id == ID_TIMECODE_DOWN)) {
        // Step needs m_selectedField, so for the sibling step buttons the focus is taken back and
        // the field is kept; any other window clears it.
        SetFocus();
    } else {
        CWnd::OnKillFocus(next);
        m_selectedField = fieldNone;
    }
    m_digitsTyped = 0;
    Clamp();
    Repaint();
}

void TimeEdit::OnPaint() {
    CPaintDC paint(this);
    if (m_picture.IsEmpty())
        return;
    {
        DibSectionDC dc(m_picture, &paint);
        Fonts* fonts = GetFonts();
        CFont* font = fonts ? fonts->GetLargeFixedFont() : NULL;
        CFont* previous = font ? dc.SelectObject(font) : NULL;
        CRect all(0, 0, m_picture.Width(), std::abs(m_picture.Height()));
        dc.FillSolidRect(&all, m_normalBack);

        CString text = m_time.FormatShort();
        BOOL negative = !text.IsEmpty() && text[0] == '-';
        // The sign is not drawn. A negative time is shown by its colour, where a screen layout
        // supplies one.
        if (negative)
            text = text.Mid(1);
        // Fields counted from the end, so that two-digit hours keep the others in place.
        int n = text.GetLength();
        // "12:34:56.07" has 11 characters: Left(2) is "12", Mid(3, 2) is "34", Mid(6, 2) is "56"
        // and Right(2) is "07".
        CString fieldText[7] = {text.Left(n - 9), ":", text.Mid(n - 8, 2), ":", text.Mid(n - 5, 2), ".",
                                text.Right(2)};
        ScreenLayout* layout = GetScreenLayout();
        BOOL disabled = !IsWindowEnabled();
        for (int i = FirstSegment(m_format); i < 7; ++i) {
            BOOL separator = (i % 2) == 1;
            BOOL selected = !separator && kSegmentFields[i] == m_selectedField;
            COLORREF textColor = selected ? m_selectedText : m_normalText;
            COLORREF backColor = selected ? m_selectedBack : m_normalBack;
            if (layout && disabled)
                textColor = layout->GetTimeEditColor1();
            // Tested after the disabled state, so a negative time keeps its colour in a disabled
            // control too.
            if (layout && negative)
                textColor = layout->GetCamcorderColor1();
            dc.SetTextColor(textColor);
            dc.SetBkColor(backColor);
            dc.SetBkMode(OPAQUE);
            CRect rect = m_segments[i];
            dc.FillSolidRect(&rect, backColor);
            dc.DrawText(fieldText[i], -1, &rect, DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
        }
        // The font belongs to Fonts, so it is taken out of the device context before that goes
        // away.
        if (font)
            dc.SelectObject(previous);
    }
    m_picture.Draw(&paint);
}

// ---- TimecodeCtrl ----------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(TimecodeCtrl, CWnd)

BEGIN_MESSAGE_MAP(TimecodeCtrl, CWnd)
    ON_WM_ERASEBKGND()
    ON_MESSAGE(WM_STEP_BUTTON, TimecodeCtrl::OnStep)
    ON_MESSAGE(WM_TIME_CHANGED, TimecodeCtrl::OnTimeChanged)
    ON_MESSAGE(WM_TIME_EDIT_DONE, TimecodeCtrl::OnEditDone)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXT, 0, 0xFFFF, TimecodeCtrl::OnToolTipNeedText)
END_MESSAGE_MAP()

TimecodeCtrl::TimecodeCtrl() : m_pBackground(NULL), m_backgroundOrigin(0, 0) {}

BOOL TimecodeCtrl::Create(UINT id, CWnd* parent, const RECT& rect, BOOL shortFormat, BOOL stepBySample,
                          Timecode maximum, Dib* background, POINT backgroundOrigin, const RECT& editRect,
                          COLORREF selectedText, COLORREF selectedBack, COLORREF normalText, COLORREF normalBack) {
    static CString className;
    if (className.IsEmpty())
        className = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW);
    if (!CWnd::Create(className, "TimecodeCtrl", WS_CHILD | WS_VISIBLE, rect, parent, id))
        return FALSE;
    // Only the pointer is kept, and OnEraseBkgnd draws through it, so the picture must outlive
    // this control.
    m_pBackground = background;
    m_backgroundOrigin = backgroundOrigin;
    // The format is set before the edit is created, because Create measures the segments for the
    // format in force.
    if (shortFormat)
        m_edit.SetFormat(TimeEdit::formatSeconds);
    m_edit.SetMaximum(maximum);
    if (!m_edit.Create(ID_TIMECODE_EDIT, this, editRect, selectedText, selectedBack, normalText, normalBack))
        return FALSE;
    m_edit.ShowWindow(SW_SHOW);
    // Stepping by sample moves the frames by one whole sample, 2 frames with the initial setting;
    // the value is read once, here.
    m_edit.SetFrameStep(stepBySample ? Timecode::GetFramesPerSample() : 1);
    EnableToolTips(TRUE);
    return TRUE;
}

BOOL TimecodeCtrl::CreateStepButton(BOOL up, const RECT& rect, LPCTSTR bitmapName) {
    StepButton& button = up ? m_up : m_down;
    // These ids matter beyond creation: OnStep picks the direction by them, and the edit's
    // OnKillFocus recognises the buttons by them.
    if (!button.Create(bitmapName, WS_CHILD | BS_OWNERDRAW, rect, this, up ? ID_TIMECODE_UP : ID_TIMECODE_DOWN))
        return FALSE;
    BOOL initialized = button.Initialize(0, DibButton::kindNamed);
    button.ShowWindow(SW_SHOW);
    return initialized;
}

void TimecodeCtrl::EnableWindow(BOOL enable) {
    // Step buttons are created separately and may not exist, hence the handle tests.
    if (m_down.GetSafeHwnd())
        m_down.EnableWindow(enable);
    if (m_up.GetSafeHwnd())
        m_up.EnableWindow(enable);
    m_edit.EnableWindow(enable);
    CWnd::EnableWindow(enable);
}

void TimecodeCtrl::ShowStepButtons(int showCommand) {
    if (m_down.GetSafeHwnd())
        m_down.ShowWindow(showCommand);
    if (m_up.GetSafeHwnd())
        m_up.ShowWindow(showCommand);
}

BOOL TimecodeCtrl::OnEraseBkgnd(CDC* dc) {
    if (m_pBackground) {
        CRect picture(0, 0, m_pBackground->Width(), std::abs(m_pBackground->Height()));
        m_pBackground->Draw(dc, &picture, &m_backgroundOrigin);
    }
    return TRUE;
}

LRESULT TimecodeCtrl::OnStep(WPARAM wParam, LPARAM) {
    if (wParam == ID_TIMECODE_UP)
        m_edit.Step(TRUE);
    else if (wParam == ID_TIMECODE_DOWN)
        m_edit.Step(FALSE);
    return 0;
}

LRESULT TimecodeCtrl::OnTimeChanged(WPARAM, LPARAM lParam) {
    // The flag covers exactly the parent's handling, since SendMessage returns only when the
    // handler is done.
    m_edit.SetStepping(TRUE);
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_TIME_CHANGED, GetDlgCtrlID(), lParam);
    m_edit.SetStepping(FALSE);
    return 0;
}

LRESULT TimecodeCtrl::OnEditDone(WPARAM, LPARAM lParam) {
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_TIME_EDIT_DONE, GetDlgCtrlID(), lParam);
    if (ZandorApp* app = GetApp())
        app->SetFocusToView();
    return 0;
}

BOOL TimecodeCtrl::OnToolTipNeedText(UINT, NMHDR* header, LRESULT* result) {
    Settings* settings = GetSettings();
    auto* info = reinterpret_cast<TOOLTIPTEXTA*>(header);
    // idFrom holds a window handle only when TTF_IDISHWND is set; other requests are left
    // unanswered.
    if (!settings || !settings->GetToolTips() || !(info->uFlags & TTF_IDISHWND))
        return FALSE;
    UINT id = ::GetDlgCtrlID(reinterpret_cast<HWND>(header->idFrom));
    // The tip is the string resource with the same id as the control, so a control without such a
    // string shows none.
    CString text = LoadResString(id);
    if (text.IsEmpty())
        return FALSE;
    // Copied into the structure, cut to its size if needed, because the local string is gone when
    // the tool tip reads it.
    lstrcpynA(info->szText, text, sizeof info->szText);
    info->lpszText = info->szText;
    *result = 0;
    return TRUE;
}
