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
const int kSegmentFields[7] = {TimeEdit::fieldHours,   TimeEdit::fieldHours,   TimeEdit::fieldMinutes,
                               TimeEdit::fieldMinutes, TimeEdit::fieldSeconds, TimeEdit::fieldSeconds,
                               TimeEdit::fieldFrames};

// The first segment each format shows.
int FirstSegment(int format) {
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
    Layout();
    m_picture.CreateDIBSection(rect.right - rect.left, rect.bottom - rect.top, 8, TRUE);
    m_selectedText = selectedText;
    m_selectedBack = selectedBack;
    m_normalText = normalText;
    m_normalBack = normalBack;
    return TRUE;
}

void TimeEdit::Layout() {
    for (CRect& segment : m_segments)
        segment.SetRectEmpty();
    CClientDC dc(this);
    Fonts* fonts = GetFonts();
    CFont* font = fonts ? fonts->GetLargeFixedFont() : NULL;
    CFont* previous = font ? dc.SelectObject(font) : NULL;
    int x = 0;
    for (int i = FirstSegment(m_format); i < 7; ++i) {
        CRect rect(x, 0, x, 0);
        dc.DrawText(kSegmentTexts[i], -1, &rect, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        rect.bottom += 2;
        m_segments[i] = rect;
        x = rect.right;
    }
    if (font)
        dc.SelectObject(previous);
}

void TimeEdit::SetTime(Timecode time) {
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
    if (up)
        StepUp(m_selectedField);
    else
        StepDown(m_selectedField);
    Clamp();
    Repaint();
    NotifyChanged();
    UpdateWindow();
}

void TimeEdit::TypeDigit(int digit) {
    if (m_selectedField == fieldNone)
        return;
    if (m_digitsTyped == 0) {
        SetFieldValue(m_selectedField, digit);
        m_digitsTyped = 1;
        Clamp();
        Repaint();
        return;
    }
    SetFieldValue(m_selectedField, 10 * FieldValue(m_selectedField) + digit);
    if (!(m_format == formatFrames && m_selectedField == fieldFrames))
        NextField();
    m_digitsTyped = 0;
    Clamp();
    Repaint();
    NotifyChanged();
}

void TimeEdit::NextField() {
    int field;
    switch (m_selectedField) {
    case fieldMinutes:
        field = fieldSeconds;
        break;
    case fieldSeconds:
        field = fieldFrames;
        break;
    case fieldFrames:
        field = kSegmentFields[FirstSegment(m_format)];
        break;
    default:
        field = fieldMinutes;
        break;
    }
    SelectField(field);
}

void TimeEdit::PreviousField() {
    int field;
    switch (m_selectedField) {
    case fieldMinutes:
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
            if (::TranslateAcceleratorA(m_hWnd, table, msg))
                return TRUE;
        }
    }
    return CWnd::PreTranslateMessage(msg);
}

UINT TimeEdit::OnGetDlgCode() { return DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTCHARS; }

BOOL TimeEdit::OnEraseBkgnd(CDC*) { return TRUE; }

LRESULT TimeEdit::OnStepping(WPARAM, LPARAM) { return m_stepping; }

void TimeEdit::OnLButtonDown(UINT, CPoint point) {
    TakeFocus();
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
    if (key >= '0' && key <= '9') {
        TypeDigit(key - '0');
    } else if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) {
        TypeDigit(key - VK_NUMPAD0);
    } else if (key == VK_RETURN || key == VK_ESCAPE) {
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
    HWND to = next ? next->GetSafeHwnd() : NULL;
    int id = to ? ::GetDlgCtrlID(to) : 0;
    // A click on a step button leaves the selection in place.
    if (to && ::GetParent(to) == ::GetParent(m_hWnd) && (id == ID_TIMECODE_UP || id == ID_TIMECODE_DOWN)) {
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
        if (negative)
            text = text.Mid(1);
        // Fields counted from the end, so that two-digit hours keep the others in place.
        int n = text.GetLength();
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
            if (layout && negative)
                textColor = layout->GetCamcorderColor1();
            dc.SetTextColor(textColor);
            dc.SetBkColor(backColor);
            dc.SetBkMode(OPAQUE);
            CRect rect = m_segments[i];
            dc.FillSolidRect(&rect, backColor);
            dc.DrawText(fieldText[i], -1, &rect, DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
        }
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
    m_pBackground = background;
    m_backgroundOrigin = backgroundOrigin;
    if (shortFormat)
        m_edit.SetFormat(TimeEdit::formatSeconds);
    m_edit.SetMaximum(maximum);
    if (!m_edit.Create(ID_TIMECODE_EDIT, this, editRect, selectedText, selectedBack, normalText, normalBack))
        return FALSE;
    m_edit.ShowWindow(SW_SHOW);
    m_edit.SetFrameStep(stepBySample ? Timecode::GetFramesPerSample() : 1);
    EnableToolTips(TRUE);
    return TRUE;
}

BOOL TimecodeCtrl::CreateStepButton(BOOL up, const RECT& rect, LPCTSTR bitmapName) {
    StepButton& button = up ? m_up : m_down;
    if (!button.Create(bitmapName, WS_CHILD | BS_OWNERDRAW, rect, this, up ? ID_TIMECODE_UP : ID_TIMECODE_DOWN))
        return FALSE;
    BOOL initialized = button.Initialize(0, DibButton::kindNamed);
    button.ShowWindow(SW_SHOW);
    return initialized;
}

void TimecodeCtrl::EnableWindow(BOOL enable) {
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
    if (!settings || !settings->GetToolTips() || !(info->uFlags & TTF_IDISHWND))
        return FALSE;
    UINT id = ::GetDlgCtrlID(reinterpret_cast<HWND>(header->idFrom));
    CString text = LoadResString(id);
    if (text.IsEmpty())
        return FALSE;
    lstrcpynA(info->szText, text, sizeof info->szText);
    info->lpszText = info->szText;
    *result = 0;
    return TRUE;
}
