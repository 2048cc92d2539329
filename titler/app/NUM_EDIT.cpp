/*
 * Keeps a number, its text, a scroll bar and a spin button in step. The field owns the value: text
 * is parsed into m_value, rounded and limited, and Display writes it back and moves the scroll
 * bar. The spin button posts step messages while it is held and one done message on release, which
 * the field passes to its parent as a WM_COMMAND. The slider instead sets the field directly and
 * notifies the parent itself. The field's range must be set before SLIDER::Create, which copies
 * it.
 */
#include "app/NUM_EDIT.h"

#include <afxdlgs.h>

#include <cmath>
#include <cstdlib>

#include "lang/KUtil.h"

IMPLEMENT_DYNCREATE(NUM_EDIT, FEDIT)
IMPLEMENT_DYNCREATE(SLIDER, CScrollBar)
IMPLEMENT_DYNAMIC(SPINBUT, OWNERDRAW_BUTTON)

// ---- NUM_EDIT ----

BEGIN_MESSAGE_MAP(NUM_EDIT, FEDIT)
ON_MESSAGE(WM_STEP_UP, OnStepUp)
ON_MESSAGE(WM_STEP_DOWN, OnStepDown)
ON_MESSAGE(WM_STEP_DONE, OnStepDone)
ON_WM_KILLFOCUS()
ON_WM_KEYDOWN()
ON_WM_KEYUP()
END_MESSAGE_MAP()

int NUM_EDIT::Create(int id, CWnd* parent, int flags, int partnerId) {
    if (partnerId && parent)
        m_partner = parent->GetDlgItem(partnerId);
    m_flags = flags;
    return Subclass(id, parent);
}

// An empty field counts as readable: it gives kNoValue under NE_EMPTY_OK and the stored value
// otherwise. Only a number at the start of the text is needed, so "12abc" reads as 12, while "abc"
// returns FALSE.
BOOL NUM_EDIT::Parse(double& value) const {
    CString text;
    GetWindowText(text);
    if (text.IsEmpty()) {
        value = (m_flags & NE_EMPTY_OK) ? kNoValue : m_value;
        return TRUE;
    }
    const char* start = text;
    char* end = nullptr;
    const double read = std::strtod(start, &end);
    if (end == start)
        return FALSE;
    value = read;
    return TRUE;
}

double NUM_EDIT::Hundredths(double v) const {
    if (!(m_flags & NE_HUNDREDTHS) || IsNoValue(v))
        return v;
    // For example, 3.14159 becomes 314.159, then 314, then 3.14.
    return std::round(v * 100.0) / 100.0;
}

double NUM_EDIT::Clamp(double x) const {
    if (IsNoValue(x))
        return x;
    // The maximum is tested first, so it wins if the range is reversed: with minimum 10 and
    // maximum 5 every number becomes 5.
    if (std::max(x, m_minimum) >= m_maximum)
        return m_maximum;
    if (x < m_minimum)
        return m_minimum;
    return x;
}

void NUM_EDIT::Display(double v) {
    CString text;
    if (v == kNoValue)
        text.Empty();
    else if (m_flags & NE_INTEGER)
        text.Format("%d", static_cast<int>(std::trunc(v)));
    else
        text = format_double(v);
    CString shown;
    GetWindowText(shown);
    // Setting the text moves the caret and raises a change notification, so equal text is left
    // alone.
    if (shown != text)
        SetWindowText(text);
    if (m_partner && m_partner->GetSafeHwnd()) {
        // The text just written is read back to see whether the field is empty; with no value the
        // scroll bar stays where it was.
        double now = v;
        Parse(now);
        if (!IsNoValue(now))
            m_partner->SetScrollPos(SB_CTL, static_cast<int>(std::trunc(v)), TRUE);
    }
}

// Rounds but does not clamp: 500 typed into a field of 0 to 100 is returned, and stored, as 500.
double NUM_EDIT::GetValue() {
    Parse(m_value);
    m_value = Hundredths(m_value);
    return m_value;
}

int NUM_EDIT::HasValue() {
    return !((m_flags & NE_EMPTY_OK) && GetWindowTextLength() == 0);
}

void NUM_EDIT::SetValue(double v) {
    m_value = Hundredths(Clamp(v));
    Display(m_value);
}

void NUM_EDIT::SetIntValue(int v) {
    // 0x7FFFFFE8 is 2147483624, kNoValue as an int, and must get past the limits unchanged. Other
    // values are held between the limits truncated to whole numbers.
    if (!((m_flags & NE_EMPTY_OK) && v == 0x7FFFFFE8)) {
        const int lo = static_cast<int>(std::trunc(m_minimum)), hi = static_cast<int>(std::trunc(m_maximum));
        if (std::max(v, lo) >= hi)
            v = hi;
        else if (v < lo)
            v = lo;
    }
    m_value = v;
    Display(m_value);
}

// Emptying the field needs NE_EMPTY_OK; without it Clamp treats kNoValue as a large number and the
// maximum is shown.
void NUM_EDIT::SetValueOrEmpty(int set) { SetValue(set ? m_minimum : kNoValue); }

void NUM_EDIT::Step(int count, bool up) {
    double value = m_value;
    Parse(value);
    if ((m_flags & NE_EMPTY_OK) && value == kNoValue) {
        // The first step from an empty field, in either direction, starts at 0 and is then
        // clamped, so a minimum of 10 gives 10.
        value = 0;
    } else {
        const double delta = count * m_step;
        value = up ? value + delta : value - delta;
        // A step or count of zero must not reach round_to_step as the step size.
        if (delta != 0)
            value = round_to_step(value, delta);
    }
    if (up && value > m_maximum)
        value = m_maximum;
    if (!up && value < m_minimum)
        value = m_minimum;
    m_value = Hundredths(Clamp(value));
    Display(m_value);
}

LRESULT NUM_EDIT::OnStepUp(WPARAM, LPARAM count) {
    Step(static_cast<int>(count), true);
    return 1;
}

LRESULT NUM_EDIT::OnStepDown(WPARAM, LPARAM count) {
    Step(static_cast<int>(count), false);
    return 1;
}

// The parent is told once a run of steps is over, not at each step. The message is sent, so the
// parent's handler has finished before this returns.
LRESULT NUM_EDIT::OnStepDone(WPARAM, LPARAM) {
    if (CWnd* parent = GetParent()) {
        const int id = m_reportId ? m_reportId : GetDlgCtrlID();
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(id, FEDIT_STEPPED), reinterpret_cast<LPARAM>(m_hWnd));
    }
    return 0;
}

// Holding an arrow key steps once per key message, and OnKeyUp then reports the whole run with a
// single notification, as the spin button does on release.
void NUM_EDIT::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    if (key == VK_UP)
        Step(1, true);
    else if (key == VK_DOWN)
        Step(1, false);
    else
        FEDIT::OnKeyDown(key, repeat, flags);
}

void NUM_EDIT::OnKeyUp(UINT key, UINT repeat, UINT flags) {
    if (key == VK_UP || key == VK_DOWN)
        OnStepDone(0, 0);
    else
        FEDIT::OnKeyUp(key, repeat, flags);
}

void NUM_EDIT::OnKillFocus(CWnd* newWnd) {
    FEDIT::OnKillFocus(newWnd);
    // Only a field with a scroll bar is tidied here; others keep out-of-range text until it is
    // set, stepped or exchanged.
    if (!m_partner)
        return;
    if ((m_flags & NE_EMPTY_OK) && GetWindowTextLength() == 0)
        return;
    Parse(m_value);
    m_value = Hundredths(m_value);
    // The text is rewritten only when out of range, so "7.50" stays as typed while 150 in a field
    // of 0 to 100 becomes 100.
    if (m_value > m_maximum || m_value < m_minimum) {
        m_value = Clamp(m_value);
        Display(m_value);
    }
    if (m_partner->GetSafeHwnd())
        m_partner->SetScrollPos(SB_CTL, static_cast<int>(std::trunc(m_value)), TRUE);
}

void NUM_EDIT::Exchange(CDataExchange* dx, double& value, BOOL validate) {
    if (dx->m_bSaveAndValidate) {
        Parse(m_value);
        m_value = Hundredths(m_value);
        // No value lies outside ordinary ranges, so it skips the check. A failed check throws out
        // of this method, and the caller's value is then not assigned.
        if (validate && !IsNoValue(m_value)) {
            DDV_MinMaxDouble(dx, m_value, m_minimum, m_maximum);
        } else {
            m_value = Clamp(m_value);
            Display(m_value);
        }
        value = m_value;
        return;
    }
    SetValue(value);
}

void NUM_EDIT::ExchangeDouble(CDataExchange* dx, double& value, BOOL validate) {
    // Tells the framework which control gets the focus back if the range check fails.
    dx->PrepareEditCtrl(GetDlgCtrlID());
    Exchange(dx, value, validate);
}

void NUM_EDIT::ExchangeInt(CDataExchange* dx, int& value, BOOL validate) {
    dx->PrepareEditCtrl(GetDlgCtrlID());
    double v = value;
    Exchange(dx, v, validate);
    if (dx->m_bSaveAndValidate)
        value = static_cast<int>(std::trunc(v));
}

// ---- SLIDER ----

BEGIN_MESSAGE_MAP(SLIDER, CScrollBar)
ON_WM_HSCROLL_REFLECT()
ON_WM_HSCROLL()
END_MESSAGE_MAP()

BOOL SLIDER::Create(int id, CWnd* parent, NUM_EDIT* partner) {
    m_partner = partner;
    CWnd* item = parent ? parent->GetDlgItem(id) : nullptr;
    if (!item)
        return FALSE;
    item->EnableScrollBar(SB_CTL, ESB_ENABLE_BOTH);
    // The range is copied once; later changes to the field's limits do not reach the scroll bar
    // from here.
    if (partner)
        item->SetScrollRange(SB_CTL, static_cast<int>(std::trunc(partner->GetMinimum())),
                             static_cast<int>(std::trunc(partner->GetMaximum())), TRUE);
    return SubclassDlgItem(static_cast<UINT>(id), parent);
}

void SLIDER::Scroll(UINT code, UINT thumb) {
    int lo = 0, hi = 0;
    GetScrollRange(&lo, &hi);
    int p = GetScrollPos();
    // A page is a fifteenth of the range but at least 1: a range of 0 to 100 gives 6, and 0 to 10
    // gives 1 instead of 0.
    const int page = std::max((hi - lo) / 15, 1);
    switch (code) {
    case SB_LINELEFT:
        if (p > lo)
            p--;
        break;
    case SB_LINERIGHT:
        if (p < hi)
            p++;
        break;
    case SB_PAGELEFT:
        p = std::max(p - page, lo);
        break;
    case SB_PAGERIGHT:
        p = std::min(p + page, hi);
        break;
    case SB_LEFT:
        p = lo;
        break;
    case SB_RIGHT:
        p = hi;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        p = static_cast<int>(thumb);
        break;
    // Other codes, such as the end of a scroll, keep the position but still set the field and
    // notify the parent.
    default:
        break;
    }
    // The field and the bar are updated before the parent is told, so its handler finds the new
    // value in both.
    if (m_partner)
        m_partner->SetIntValue(p);
    SetScrollPos(p, TRUE);
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), 0), reinterpret_cast<LPARAM>(m_hWnd));
}

void SLIDER::HScroll(UINT code, UINT thumb) { Scroll(code, thumb); }
void SLIDER::OnHScroll(UINT code, UINT thumb, CScrollBar*) { Scroll(code, thumb); }

// ---- SPINBUT ----

BEGIN_MESSAGE_MAP(SPINBUT, OWNERDRAW_BUTTON)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_TIMER()
END_MESSAGE_MAP()

namespace {

// The five zone pictures (resources 201 to 205), shared by all spin buttons while any exists.
int g_spinCount = 0;
// Indexed by zone, so entry 0 is the picture of the button at rest.
HBITMAP g_spinBitmaps[5] = {};

}  // namespace

SPINBUT::SPINBUT() {
    if (g_spinCount++ == 0)
        for (int i = 0; i < 5; i++)
            g_spinBitmaps[i] = ::LoadBitmapA(AfxFindResourceHandle(MAKEINTRESOURCE(201 + i), RT_BITMAP),
                                             MAKEINTRESOURCE(201 + i));
}

SPINBUT::~SPINBUT() {
    // The picture DC may still hold one of the shared bitmaps, and GDI does not delete a bitmap
    // that is selected into a DC.
    FreeDrawing();
    if (--g_spinCount == 0)
        for (HBITMAP& bitmap : g_spinBitmaps) {
            if (bitmap)
                ::DeleteObject(bitmap);
            bitmap = nullptr;
        }
}

int SPINBUT::Create(int id, CWnd* parent, CWnd* partner) {
    // No bitmap name is passed, because BeginPaint selects the picture of the current zone at each
    // drawing.
    if (!OWNERDRAW_BUTTON::Create(id, parent, ODB_FRAMELESS, nullptr))
        return 0;
    m_partner = partner;
    BITMAP info{};
    if (g_spinBitmaps[0] && ::GetObjectA(g_spinBitmaps[0], sizeof info, &info))
        SizeToPicture(info.bmWidth, info.bmHeight);
    return 1;
}

// Setting a timer with the same id replaces the running one, so a new interval takes effect at
// once.
void SPINBUT::SetRepeatInterval(int ms) {
    m_interval = ms;
    if (GetSafeHwnd())
        SetTimer(kTimer, static_cast<UINT>(ms), nullptr);
}

// Only the height counts, so dragging sideways keeps the zone. In a button 20 pixels high, y = 9
// gives 1, 10 gives 2, -1 gives 3 and 20 gives 4.
int SPINBUT::HitZone(int y) const {
    CRect client;
    GetClientRect(&client);
    if (y < client.top)
        return 3;
    if (y >= client.bottom)
        return 4;
    return y < client.bottom / 2 ? 1 : 2;
}

void SPINBUT::BeginPaint(LPDRAWITEMSTRUCT item) {
    OWNERDRAW_BUTTON::BeginPaint(item);
    if (m_pictureDC && m_zone >= 0 && m_zone < 5 && g_spinBitmaps[m_zone])
        ::SelectObject(m_pictureDC, g_spinBitmaps[m_zone]);
}

void SPINBUT::PostStep() {
    if (m_partner && m_partner->GetSafeHwnd() && m_zone >= 1 && m_zone <= 4)
        m_partner->PostMessage((m_zone == 1 || m_zone == 3) ? WM_STEP_UP : WM_STEP_DOWN, 0, 1);
}

void SPINBUT::Press(CPoint point) {
    // Capture keeps mouse moves coming once the pointer leaves the button, which zones 3 and 4
    // depend on.
    SetCapture();
    m_zone = HitZone(point.y);
    m_repeatCount = 0;
    RedrawWindow();
    if (!m_partner)
        return;
    PostStep();
    SetRepeatInterval(kSlowRepeat);
}

void SPINBUT::OnLButtonDown(UINT, CPoint point) { Press(point); }
// The second press of a quick pair arrives as a double click and has to step like any other press.
void SPINBUT::OnLButtonDblClk(UINT, CPoint point) { Press(point); }

void SPINBUT::OnMouseMove(UINT, CPoint point) {
    if (::GetCapture() != m_hWnd)
        return;
    const int zone = HitZone(point.y);
    // Restarting the timer on every small move would keep putting off the next step.
    if (zone == m_zone)
        return;
    m_zone = zone;
    m_repeatCount = 0;
    SetRepeatInterval(zone >= 3 ? kFastRepeat : kSlowRepeat);
    RedrawWindow();
}

void SPINBUT::OnTimer(UINT id) {
    if (id != kTimer)
        return;
    m_repeatCount++;
    PostStep();
}

void SPINBUT::OnLButtonUp(UINT, CPoint) {
    // The timer stops before the done message is posted, so that message queues behind the steps
    // already posted.
    KillTimer(kTimer);
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    if (m_partner && m_partner->GetSafeHwnd())
        m_partner->PostMessage(WM_STEP_DONE, 0, 0);
    m_zone = 0;
    RedrawWindow();
}
