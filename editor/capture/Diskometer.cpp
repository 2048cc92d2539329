/*
 * Measures the capture drive, turns its free space into remaining recording time and paints both,
 * with a pie and a quality slider, in a child dialog. Activate takes a hold on the counted
 * disk-space service, redraws and starts a timer whose ticks refresh the figures while capturing.
 * Slider moves do not change the meter directly: they run CaptureQualityCommand, whose
 * ApplyQuality updates the meter and then the capturer, or the settings when there is no capturer.
 * BeginDiskSpace and EndDiskSpace calls must be paired.
 */
#include "capture/Diskometer.h"

#include <algorithm>
#include <cstdlib>

#include "capture/CaptureDlg.h"
#include "capture/Camcorder.h"
#include "capture/Capturer.h"
#include "model/DibSection.h"
#include "model/DibSectionDC.h"
#include "shell/Fonts.h"
#include "shell/PathUtil.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/TFileDialog.h"
#include "shell/XDC.h"
#include "shell/ZandorApp.h"

// ---- the disk-space service -----------------------------------------------------------------

namespace {

typedef BOOL(WINAPI* FreeSpaceEx)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);

// Number of BeginDiskSpace calls still open. The library handle and function pointer below are set
// up when it leaves 0 and dropped when it returns to 0.
int g_nDiskSpaceCount = 0;
HMODULE g_hKernel = NULL;
FreeSpaceEx g_pFreeSpaceEx = NULL;

// The current meter, not owned here: the constructor sets it, and the destructor clears it only if
// it still points to the object being destroyed.
Diskometer* g_pDiskometer = NULL;

// KB left out of the time estimate, so a drive with 10000 KB free or less counts as having no
// recording time.
constexpr long kReserveKb = 10000;

// Total and free KB of the capture drive.
void DriveSpace(DWORD* totalKb, DWORD* freeKb) {
    const CString root = GetCaptureDriveRoot();
    *totalKb = 0;
    *freeKb = 0;
    // The extended call is used when BeginDiskSpace found it, otherwise the space is computed from
    // cluster counts. Both results stay 0 if the drive cannot be read, so callers see an empty
    // drive and not an error. The free figure is what the calling user may use, which a quota can
    // make smaller than the drive's whole free space.
    if (g_pFreeSpaceEx) {
        ULARGE_INTEGER available{}, total{}, free{};
        if (g_pFreeSpaceEx(root, &available, &total, &free)) {
            *totalKb = static_cast<DWORD>(std::min<unsigned long long>(total.QuadPart >> 10, 0xFFFFFFFFull));
            *freeKb = static_cast<DWORD>(std::min<unsigned long long>(available.QuadPart >> 10, 0xFFFFFFFFull));
        }
        return;
    }
    DWORD sectors = 0, bytes = 0, freeClusters = 0, clusters = 0;
    if (GetDiskFreeSpaceA(root, &sectors, &bytes, &freeClusters, &clusters)) {
        // A large drive's KB would not fit the meter's figures: they stop at the largest.
        const auto kb = [&](DWORD count) {
            // The count is widened before multiplying because the byte total soon passes 32 bits:
            // 1000000 clusters of 64 sectors of 512 bytes are 32768000000 bytes, which become
            // 32000000 KB.
            return static_cast<DWORD>(std::min<unsigned long long>(
                (static_cast<unsigned long long>(count) * sectors * bytes) >> 10, 0xFFFFFFFFull));
        };
        *totalKb = kb(clusters);
        *freeKb = kb(freeClusters);
    }
}

}  // namespace

void BeginDiskSpace() {
    // Only the first holder does the lookup; later calls just add to the count.
    if (g_nDiskSpaceCount++ > 0)
        return;
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    // The lookup happens on the Windows 9x platform alone. There the high word of the build number
    // carries the version, so only the low word is compared. Elsewhere the pointer stays NULL and
    // DriveSpace takes the cluster path.
    if (GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS &&
        LOWORD(version.dwBuildNumber) > 1000) {
        g_hKernel = LoadLibraryA("KERNEL32.DLL");
        if (g_hKernel)
            g_pFreeSpaceEx = reinterpret_cast<FreeSpaceEx>(
                reinterpret_cast<void (*)()>(GetProcAddress(g_hKernel, "GetDiskFreeSpaceExA")));
    }
}

void EndDiskSpace() {
    // A surplus call is ignored, so the count cannot go below 0 and upset a later Begin.
    if (g_nDiskSpaceCount <= 0 || --g_nDiskSpaceCount > 0)
        return;
    // The pointer is cleared along with the library it came from, which sends DriveSpace back to
    // the cluster path.
    g_pFreeSpaceEx = NULL;
    if (g_hKernel)
        FreeLibrary(g_hKernel);
    g_hKernel = NULL;
}

int GetDiskSpaceCount() { return g_nDiskSpaceCount; }

CString GetCaptureDriveRoot() {
    Settings* settings = GetSettings();
    CString drive = PathToDrive(settings ? settings->GetCapturedVideoFile() : CString());
    // With no settings or no drive in the capture path, drive C is measured. Only the first letter
    // is kept below, so "D:" becomes "D:\", the root form the disk calls expect.
    if (drive.IsEmpty())
        drive = "C:";
    return drive.Left(1) + ":\\";
}

DWORD GetCaptureDiskSize() {
    DWORD total = 0, free = 0;
    DriveSpace(&total, &free);
    return total;
}

DWORD GetCaptureDiskFree() {
    DWORD total = 0, free = 0;
    DriveSpace(&total, &free);
    return free;
}

DWORD GetCaptureDiskUsed() {
    DWORD total = 0, free = 0;
    DriveSpace(&total, &free);
    // The values are unsigned, so without the min a free figure above the total would wrap to a
    // huge number instead of giving 0.
    return total - std::min(total, free);
}

// Seconds of recording that fit, given free KB and a rate in KB per second, rounded down in steps
// that grow with the time. With 1010000 KB free at 1000 KB per second, the reserve leaves 1000000
// KB or 1000 seconds; that is 16 whole minutes, so the answer is 960.
int RoundCaptureTime(long freeKb, int rate) {
    // A rate of 0 would divide by zero below, so an unknown rate counts as no time left.
    if (rate <= 0)
        return 0;
    const int seconds = static_cast<int>(std::max(freeKb - kReserveKb, 0L) / rate);
    const int m = seconds / 60;
    // From two hours on the step is ten minutes: 125 minutes give 12 * 600 = 7200 seconds. From
    // twenty minutes it is five: 23 minutes give 4 * 300 = 1200.
    if (m >= 120)
        return m / 10 * 600;
    if (m >= 20)
        return m / 5 * 300;
    if (m >= 10)
        return m * 60;
    // Below ten minutes the step is 10 seconds, so 437 becomes 430; below five it is 5 seconds, so
    // 187 becomes 185. Under two minutes the seconds are exact.
    if (m >= 5)
        return seconds / 10 * 10;
    if (m >= 2)
        return seconds / 5 * 5;
    return seconds;
}

int GetCaptureTimeLeft() {
    int rate = 0;
    if (Capturer* capturer = Capturer::GetExisting()) {
        rate = capturer->GetDiskRate();
    } else {
        // Without a capturer, a temporary one is built just to ask for the rate and is gone at the
        // end of this block.
        Capturer probe(FALSE);
        rate = probe.GetDiskRate();
    }
    // A long has 32 bits on Windows, so the free KB are capped before the cast. A larger figure
    // would turn negative and be reported as no time at all.
    return RoundCaptureTime(static_cast<long>(std::min<DWORD>(GetCaptureDiskFree(), 0x7FFFFFFF)), rate);
}

void GetCaptureTimeLeftMinutes(int* minutes, int* seconds) {
    const int left = GetCaptureTimeLeft();
    if (minutes)
        *minutes = left / 60;
    if (seconds)
        *seconds = left % 60;
}

// ---- the pie --------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(DiskometerPie, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

BOOL DiskometerPie::Create(const RECT& rect, CWnd* parent, UINT id, Dib* background) {
    static BOOL registered = FALSE;
    // The window class is registered once per run; after a failure the flag stays FALSE and the
    // next pie tries again. MFC hooks the window as it is created, so messages still reach the
    // message map despite the default window procedure given here.
    if (!registered) {
        WNDCLASSA wc{};
        wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = ::DefWindowProcA;
        wc.hInstance = AfxGetInstanceHandle();
        wc.lpszClassName = "ZandorPieChart";
        registered = AfxRegisterClass(&wc);
    }
    // The pointer is kept for later paints, so the background must outlive the pie. The rectangle
    // is in the parent's coordinates, and OnPaint uses it to find the part of the background lying
    // under the pie.
    m_pBackground = background;
    m_rect = rect;
    return CWnd::Create("ZandorPieChart", "", WS_CHILD | WS_VISIBLE, rect, parent, id);
}

void DiskometerPie::SetValues(double first, double second) {
    m_first = first;
    m_second = second;
    // No erase is requested because OnPaint covers the area from its own bitmap.
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

namespace {

// The bitmaps every pie chart shares for the whole run: the work bitmap, the alpha image and the
// pie picture (the latter only on true-colour displays). The alpha image is kept in memory of its
// own, not the resource library's.
struct PieImages {
    DibSection work;
    Dib alpha;
    DibSection picture;
};

PieImages& Pies() {
    static PieImages* images = new PieImages;
    return *images;
}

BOOL LoadPieAlpha(Dib& alpha) {
    Dib loaded;
    if (!loaded.LoadResource("CAPTURE_DISKOMETER_PIE_ALPHA"))
        return FALSE;
    // A DIB's height can be negative for top-down rows, so its absolute value is used for the new
    // image.
    if (!alpha.Create(loaded.Width(), std::abs(loaded.Height()), loaded.BitCount()))
        return FALSE;
    alpha.CopyColorTable(loaded);
    return alpha.Copy(loaded);
}

// A slice: a closed path from the centre along the arc and back, filled with the alternate rule.
void DrawSlice(CDC& dc, CPoint centre, int radius, double start, double sweep, COLORREF colour) {
    // An empty slice is skipped, which lets OnPaint pass the remainder of a full circle without a
    // special case. Angles are in degrees.
    if (sweep <= 0)
        return;
    CBrush brush(colour);
    CBrush* old = dc.SelectObject(&brush);
    dc.SetPolyFillMode(ALTERNATE);
    dc.BeginPath();
    dc.MoveTo(centre);
    XDC::From(&dc)->DrawArc(centre.x, centre.y, radius, start, sweep);
    dc.LineTo(centre);
    dc.EndPath();
    dc.FillPath();
    // The brush is a local object and must be out of the DC before it is destroyed.
    dc.SelectObject(old);
}

}  // namespace

void DiskometerPie::OnPaint() {
    // Constructed before the early returns, since it is what validates the update region; without
    // it Windows would keep sending WM_PAINT.
    CPaintDC dc(this);
    ScreenLayout* layout = GetScreenLayout();
    PieImages& pies = Pies();
    if (pies.alpha.IsEmpty())
        LoadPieAlpha(pies.alpha);
    if (!layout || pies.alpha.IsEmpty())
        return;
    const int width = pies.alpha.Width(), height = std::abs(pies.alpha.Height());
    // The work bitmap follows the alpha image's size. When it is remade the pie picture is freed
    // too, so that it is created again below at the same size.
    if (pies.work.Width() != width || std::abs(pies.work.Height()) != height) {
        pies.work.CreateDIBSection(width, height, 24);
        pies.picture.Free();
    }
    if (pies.work.IsEmpty())
        return;
    const POINT from = {m_rect.left, m_rect.top};
    if (m_pBackground && !m_pBackground->IsEmpty())
        pies.work.Copy(*m_pBackground, NULL, &from);
    // The second value is the swept share, drawn in the first colour, and the rest of the disc
    // takes the second colour. A share of 0.25 gives 90 degrees; the clamp keeps a stray value
    // within one full turn.
    const int angle = static_cast<int>(std::clamp(m_second, 0.0, 1.0) * 360);
    const CPoint centre = *layout->GetDiskometerPieAlphaRect();
    const int radius = layout->GetDiskometerPieValue1();
    const COLORREF first = layout->GetDiskometerPieColor1(), second = layout->GetDiskometerPieColor2();
    // An empty pen, so the ellipse gets no outline in the DC's default black.
    CPen none(PS_NULL, 0, RGB(0, 0, 0));
    if (dc.GetDeviceCaps(RASTERCAPS) & RC_PALETTE) {
        // A palette display: the disc and the slice straight into the work bitmap, unsmoothed.
        DibSectionDC work(pies.work, &dc);
        CPen* oldPen = work.SelectObject(&none);
        CBrush disc(second);
        CBrush* oldBrush = work.SelectObject(&disc);
        // GDI leaves out the right and bottom edges of the rectangle, hence the extra 1 on those
        // sides.
        work.Ellipse(centre.x - radius, centre.y - radius, centre.x + radius + 1, centre.y + radius + 1);
        work.SelectObject(oldBrush);
        DrawSlice(work, centre, radius, 0, angle, first);
        work.SelectObject(oldPen);
    } else {
        // True colour: both slices drawn a little larger into the pie picture, whose edge the alpha
        // image then smooths onto the background.
        if (pies.picture.IsEmpty() && !pies.picture.CreateDIBSection(width, height, 24))
            return;
        {
            // The inner block destroys this DC before Composite reads the picture's pixels.
            DibSectionDC picture(pies.picture, &dc);
            picture.FillSolidRect(0, 0, width, height, second);
            CPen* oldPen = picture.SelectObject(&none);
            DrawSlice(picture, centre, radius + 4, 0, angle, first);
            // The two sweeps add up to 360: at 90 degrees the second slice starts at 90 and covers
            // 270.
            DrawSlice(picture, centre, radius + 4, angle, 360 - angle, second);
            picture.SelectObject(oldPen);
        }
        pies.work.Composite(pies.picture, pies.alpha);
    }
    const CRect client(0, 0, m_rect.Width(), m_rect.Height());
    pies.work.Draw(&dc, &client);
}

// ---- the meter ------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(Diskometer, TDialog)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_TIMER()
    ON_MESSAGE(WM_RANGE_POSITION, Diskometer::OnSliderMoved)
    ON_BN_CLICKED(Diskometer::kButtonId, Diskometer::OnChooseFile)
    ON_NOTIFY_EX(TTN_NEEDTEXT, 0, Diskometer::OnToolTipText)
END_MESSAGE_MAP()

Diskometer::Diskometer(CWnd* parent) : TDialog(IDD, parent) {
    Settings* settings = GetSettings();
    m_nQuality = settings ? settings->GetCaptureQuality() : 85;
    // The quality and the global pointer are set before Create because it runs OnInitDialog, which
    // already puts m_nQuality on the slider.
    g_pDiskometer = this;
    Create(IDD, parent);
}

Diskometer::~Diskometer() {
    // The timer and the service hold are given up only if Activate took them, so destroying a
    // meter that was never activated leaves the count alone. The window goes last, while the child
    // control members still exist.
    if (m_nTimer && GetSafeHwnd())
        KillTimer(m_nTimer);
    if (m_bHoldsService)
        EndDiskSpace();
    if (g_pDiskometer == this)
        g_pDiskometer = NULL;
    if (GetSafeHwnd())
        DestroyWindow();
}

Diskometer* Diskometer::GetExisting() { return g_pDiskometer; }

Diskometer* Diskometer::Get() {
    if (!g_pDiskometer)
        GetCapturer();  // makes the capture window with its meter
    return g_pDiskometer;
}

void Diskometer::DoDataExchange(CDataExchange* dx) {
    TDialog::DoDataExchange(dx);
    DDX_Control(dx, kButtonId, m_button);
}

BOOL Diskometer::OnInitDialog() {
    TDialog::OnInitDialog();
    SetWindowText("Diskometer");
    EnableToolTips(TRUE);
    m_button.Initialize(1, DibButton::kindNamed);
    ScreenLayout* layout = GetScreenLayout();
    if (layout) {
        const RECT* r = layout->GetDiskometerRect();
        SetWindowPos(NULL, 0, 0, r->right - r->left, r->bottom - r->top, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
        const RECT* b = layout->GetDiskometerRect1();
        m_button.SetWindowPos(NULL, b->left, b->top, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
        // Clicks beside the thumb jump there.
        m_slider.Initialize("CAPTURE_DISKOMETER_QUALITY_BGD", "CAPTURE_DISKOMETER_QUALITY_THUMB", FALSE, FALSE, TRUE,
                            layout->GetDiskometerQualityRect());
        // Created without WS_VISIBLE; Activate or ShowQuality shows it when the quality applies.
        m_slider.CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD, *layout->GetDiskometerQualityRect(), this,
                          kSliderId);
        // Five positions, 45 to 85 in tens, which FormatQuality shows as 20% to 100%.
        m_slider.SetRange(45, 85);
        m_slider.SetStep(10);
        m_slider.SetPos(m_nQuality);
    }
    // Done before the pie is created, because the pie takes its backdrop from m_background.
    DrawBackground();
    if (layout)
        m_pie.Create(*layout->GetDiskometerRect2(), this, kPieId, &m_background);
    return TRUE;
}

void Diskometer::DrawBackground() {
    // Reloading the plain picture wipes the quality ends and label painted by an earlier call, so
    // this also serves to remove them when the quality is hidden.
    m_background.LoadResource("CAPTURE_DISKOMETER_BGD");
    ScreenLayout* layout = GetScreenLayout();
    if (!m_bShowQuality || !layout || m_background.IsEmpty())
        return;
    Dib left, right;
    if (left.LoadResource("CAPTURE_DISKOMETER_QUALITY_LEFT")) {
        const POINT* at = layout->GetDiskometerRect12();
        const CRect r(at->x, at->y, at->x + left.Width(), at->y + left.Height());
        m_background.Copy(left, &r);
    }
    if (right.LoadResource("CAPTURE_DISKOMETER_QUALITY_RIGHT")) {
        const POINT* at = layout->GetDiskometerRect13();
        const CRect r(at->x, at->y, at->x + right.Width(), at->y + right.Height());
        m_background.Copy(right, &r);
    }
    CDC dc;
    if (!m_background.GetBitmap() || !dc.CreateCompatibleDC(NULL))
        return;
    // The label is drawn into the bitmap itself. The bitmap must be selected out again at the end,
    // as it cannot be used in another DC while it is held by this one.
    HGDIOBJ old = ::SelectObject(dc.GetSafeHdc(), m_background.GetBitmap());
    Fonts* fonts = GetFonts();
    CFont* oldFont = fonts ? dc.SelectObject(fonts->GetArial15()) : NULL;
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(layout->GetDiskometerColor5());
    CRect label(*layout->GetDiskometerRect11());
    dc.DrawText(LoadResString(50628), &label, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (oldFont)
        dc.SelectObject(oldFont);
    ::SelectObject(dc.GetSafeHdc(), old);
}

void Diskometer::Activate(BOOL on) {
    if (!on) {
        if (m_nTimer && GetSafeHwnd())
            KillTimer(m_nTimer);
        m_nTimer = 0;
        if (m_bHoldsService)
            EndDiskSpace();
        m_bHoldsService = FALSE;
        return;
    }
    // The flag limits this meter to one hold however often it is activated, so a single
    // Activate(FALSE) or the destructor balances it.
    if (!m_bHoldsService)
        BeginDiskSpace();
    m_bHoldsService = TRUE;
    Settings* settings = GetSettings();
    m_bShowQuality = settings && settings->GetUseIndeo() && settings->GetSetupVideoStream();
    DrawBackground();
    if (m_slider.GetSafeHwnd())
        m_slider.ShowWindow(m_bShowQuality ? SW_SHOW : SW_HIDE);
    if (GetSafeHwnd())
        Invalidate(FALSE);
    // Must come after the service is held, since the space and time fields draw nothing without
    // it. It can also start the timer through SetTimerPeriod, which is why m_nTimer is tested
    // again below.
    RedrawAll(NULL);
    m_bRedrawAfterCapture = FALSE;
    if (!m_nTimer && GetSafeHwnd()) {
        m_nTimer = SetTimer(kTimer, 10000, NULL);
        m_bSlowTimer = TRUE;
    }
}

void Diskometer::ShowQuality(BOOL show) {
    m_bShowQuality = show;
    DrawBackground();
    if (m_slider.GetSafeHwnd())
        m_slider.ShowWindow(show ? SW_SHOW : SW_HIDE);
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

void Diskometer::SetQuality(int quality) {
    m_nQuality = quality;
    if (m_slider.GetSafeHwnd())
        m_slider.SetPos(quality);
    RedrawAll(NULL);
}

void Diskometer::SetTimerPeriod(BOOL slow) {
    // Returning when the period is unchanged matters: restarting the timer at every redraw would
    // keep pushing the next tick back.
    if (slow == m_bSlowTimer || !GetSafeHwnd())
        return;
    m_bSlowTimer = slow;
    if (m_nTimer)
        KillTimer(m_nTimer);
    m_nTimer = SetTimer(kTimer, slow ? 10000 : 1000, NULL);
}

// The longer the time, the coarser the text. 7500 seconds are 125 minutes, shown as 2 hours and 5
// minutes; from ten minutes up to an hour only minutes appear, and below that seconds are added or
// stand alone.
CString Diskometer::FormatTimeLeft(int left) {
    int minutes = left / 60, seconds = left % 60;
    // A count of exactly one drops the word's last letter.
    auto word = [](UINT id, int count) {
        CString w = LoadResString(id);
        return count == 1 && !w.IsEmpty() ? w.Left(w.GetLength() - 1) : w;
    };
    CString text;
    if (minutes >= 60) {
        const int hours = minutes / 60;
        minutes %= 60;
        text.Format("%d %s, %d %s", hours, static_cast<LPCTSTR>(word(50622, hours)), minutes,
                    static_cast<LPCTSTR>(word(50620, minutes)));
    } else if (minutes >= 10) {
        text.Format("%d %s", minutes, static_cast<LPCTSTR>(word(50618, minutes)));
    } else if (minutes > 0) {
        text.Format("%d %s, %d %s", minutes, static_cast<LPCTSTR>(word(50618, minutes)), seconds,
                    static_cast<LPCTSTR>(word(50619, seconds)));
    } else {
        text.Format("%d %s", seconds, static_cast<LPCTSTR>(word(50619, seconds)));
    }
    return text;
}

CString Diskometer::FormatQuality(int position) {
    CString text;
    // Maps the slider's 45 to 85 onto 20 to 100: 65 * 2 - 70 gives 60%.
    text.Format("%d%%", position * 2 - 70);
    return text;
}

void Diskometer::RedrawAll(CDC* dc) {
    if (!GetSafeHwnd()) {
        // Without a window the words are still worked out, so the timer period follows them.
        if (m_bHoldsService)
            m_timeLeftText = FormatTimeLeft(GetCaptureTimeLeft());
        return;
    }
    CClientDC own(this);
    // OnPaint passes its own DC; other callers pass NULL and draw straight into the client area.
    CDC* target = dc ? dc : &own;
    DrawFolder(target);
    DrawCaptureTime(target);
    DrawRemaining(target);
    DrawQuality(target);
}

namespace {

void DrawField(CDC* dc, Dib& background, const RECT* r, const CString& text, CFont* font, COLORREF color,
               UINT align = DT_LEFT) {
    CFont* old = font ? dc->SelectObject(font) : NULL;
    XDC::From(dc)->DrawTextOverImage(text, *r, color, background, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (old)
        dc->SelectObject(old);
}

}  // namespace

void Diskometer::DrawFolder(CDC* dc) {
    ScreenLayout* layout = GetScreenLayout();
    Fonts* fonts = GetFonts();
    if (!layout || m_background.IsEmpty())
        return;
    CString text;
    text.Format("%s (%s)", static_cast<LPCTSTR>(LoadResString(50627)), static_cast<LPCTSTR>(GetCaptureDriveRoot()));
    DrawField(dc, m_background, layout->GetDiskometerRect3(), text, fonts ? fonts->GetBoldFont() : NULL,
              layout->GetDiskometerColor5());
}

void Diskometer::DrawCaptureTime(CDC* dc) {
    ScreenLayout* layout = GetScreenLayout();
    Fonts* fonts = GetFonts();
    if (!m_bHoldsService || !layout || m_background.IsEmpty())
        return;
    // The figures are shown in units of 1000 KB, so 2500000 KB reads as 2500.0.
    const double free = GetCaptureDiskFree() * 0.001, used = GetCaptureDiskUsed() * 0.001;
    CFont* normal = fonts ? fonts->GetNormalFont() : NULL;
    CFont* bold = fonts ? fonts->GetBoldFont() : NULL;
    // Each figure beside its pie colour: the label on the left, the size in bold on the right.
    auto line = [&](const RECT* swatch, const RECT* field, UINT label, double value, COLORREF colour) {
        CBrush brush(colour);
        dc->FillRect(swatch, &brush);
        // The label goes first because it is drawn together with the field's background. The
        // figure is then laid transparently over the same field, and in the other order it would
        // be painted over.
        DrawField(dc, m_background, field, LoadResString(label), normal, layout->GetDiskometerColor5());
        CString figure;
        figure.Format("%.1f %s", value, static_cast<LPCTSTR>(LoadResString(50626)));
        (label == 50625 ? m_usedText : m_freeText) = figure;
        CFont* old = bold ? dc->SelectObject(bold) : NULL;
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(layout->GetDiskometerColor5());
        CRect r(*field);
        dc->DrawText(figure, &r, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        if (old)
            dc->SelectObject(old);
    };
    line(layout->GetDiskometerRect7(), layout->GetDiskometerRect8(), 50624, free, layout->GetDiskometerPieColor1());
    line(layout->GetDiskometerRect9(), layout->GetDiskometerRect10(), 50625, used, layout->GetDiskometerPieColor2());
    const double all = used + free;
    // An unreadable drive gives a sum of 0; the test avoids dividing by it, and the pie keeps its
    // previous shares.
    if (all > 0)
        m_pie.SetValues(used / all, free / all);
}

void Diskometer::DrawRemaining(CDC* dc) {
    Settings* settings = GetSettings();
    if (!m_bHoldsService || !settings || !settings->GetSetupVideoStream())
        return;
    const int left = GetCaptureTimeLeft();
    // From ten minutes on the rounded time moves in whole minutes, so a tick every 10 seconds is
    // enough; below that it moves in seconds and the timer runs every second. For example 599
    // seconds round to 590, which is 9 minutes and selects the fast timer.
    SetTimerPeriod(left / 60 >= 10);
    m_timeLeftText = FormatTimeLeft(left);
    ScreenLayout* layout = GetScreenLayout();
    Fonts* fonts = GetFonts();
    if (!layout || m_background.IsEmpty())
        return;
    DrawField(dc, m_background, layout->GetDiskometerRect4(), LoadResString(50850), fonts ? fonts->GetNormalFont() : NULL,
              layout->GetDiskometerColor5());
    DrawField(dc, m_background, layout->GetDiskometerRect5(), m_timeLeftText, fonts ? fonts->GetBoldFont() : NULL,
              layout->GetDiskometerColor5());
}

void Diskometer::DrawQuality(CDC* dc) {
    ScreenLayout* layout = GetScreenLayout();
    Fonts* fonts = GetFonts();
    if (!layout || m_background.IsEmpty())
        return;
    // With the quality hidden an empty text is still drawn, so that the old percentage is replaced
    // by background.
    DrawField(dc, m_background, layout->GetDiskometerRect6(), m_bShowQuality ? FormatQuality(m_nQuality) : CString(),
              fonts ? fonts->GetArial15() : NULL, layout->GetDiskometerColor5());
}

void Diskometer::OnPaint() {
    CPaintDC dc(this);
    if (!m_background.IsEmpty()) {
        CRect all(0, 0, m_background.Width(), m_background.Height());
        m_background.Draw(&dc, &all);
    }
    // The fields come after the background, which would otherwise cover them.
    RedrawAll(&dc);
}

void Diskometer::OnTimerTick() {
    Camcorder* camcorder = Camcorder::GetExisting();
    if (camcorder && camcorder->GetCaptureState() == 3) {
        RedrawAll(NULL);
        // Remembers that figures were refreshed in this state, so the first tick after leaving it
        // redraws once more with the final values. Later ticks then do nothing until the state
        // returns.
        m_bRedrawAfterCapture = TRUE;
    } else if (m_bRedrawAfterCapture) {
        RedrawAll(NULL);
        m_bRedrawAfterCapture = FALSE;
    }
}

void Diskometer::OnTimer(UINT id) {
    if (id == kTimer)
        OnTimerTick();
}

LRESULT Diskometer::OnSliderMoved(WPARAM, LPARAM position) {
    // Snaps down to a slider step: 63 gives 18 / 10 = 1 and so 55. The command then comes back
    // through SetQuality, which puts the thumb on the snapped position.
    const int snapped = (static_cast<int>(position) - 45) / 10 * 10 + 45;
    // The undo step keeps the command's stored form, not the command.
    CaptureQualityCommand(snapped).Execute(TRUE);
    return 0;
}

BOOL Diskometer::OnToolTipText(UINT, NMHDR* header, LRESULT* result) {
    *result = 0;
    return DialogToolTipText(header);
}

void Diskometer::OnChooseFile() {
    Settings* settings = GetSettings();
    if (!settings)
        return;
    CString name = CaptureDlg::MakeDefaultFileName();
    const CString extension = settings->GetVideoFileExtension();
    // The name is offered without its extension, compared regardless of case, and the dialog adds
    // the default one: with ".avi", "clip.AVI" becomes "clip".
    if (name.Right(extension.GetLength()).CompareNoCase(extension) == 0)
        name = name.Left(name.GetLength() - extension.GetLength());
    // The dialog keeps the default extension's pointer: it lives as long as the dialog.
    const CString defaultExtension = extension.Mid(1);
    TFileDialog dialog(FALSE, defaultExtension, name, OFN_PATHMUSTEXIST | OFN_HIDEREADONLY,
                       settings->GetVideoFileFilter(), this);
    dialog.m_ofn.lpstrTitle = NULL;
    const CString title = LoadResString(1991);
    // The dialog structure holds only a pointer, so the title string must stay alive until DoModal
    // returns.
    dialog.m_ofn.lpstrTitle = title;
    dialog.m_okCaption = LoadResString(50636);
    if (dialog.DoModal() != IDOK)
        return;
    // GetCaptureDriveRoot reads this path, so a file on another drive changes the folder, space
    // and time fields, and all of them are redrawn.
    settings->SetCapturedVideoFile(dialog.GetPathName());
    if (GetSafeHwnd())
        Invalidate(FALSE);
    RedrawAll(NULL);
}

// ---- the quality command --------------------------------------------------------------------

IMPLEMENT_SERIAL(CaptureQualityCommand, Command, VERSIONABLE_SCHEMA | 1)

namespace {

void ApplyQuality(int quality) {
    if (Diskometer* meter = Diskometer::GetExisting())
        meter->SetQuality(quality);
    // An existing capturer receives the value itself; the settings are written directly only when
    // there is none.
    if (Capturer* capturer = Capturer::GetExisting())
        capturer->SetQuality(quality);
    else if (Settings* settings = GetSettings())
        settings->SetCaptureQuality(quality);
}

}  // namespace

void CaptureQualityCommand::Serialize(CArchive& ar) {
    Command::Serialize(ar);
    SerializeDword(ar, m_nQuality);
}

void CaptureQualityCommand::Do(CArchive& ar) {
    Diskometer* meter = Diskometer::GetExisting();
    Settings* settings = GetSettings();
    // The value to restore comes from the meter, then the settings. With neither, the command's
    // own value is saved and undoing changes nothing.
    const int current = meter ? meter->GetQuality() : settings ? settings->GetCaptureQuality() : m_nQuality;
    // Saved before ApplyQuality, which overwrites the quality just read. Undo reads it back as the
    // same DWORD, so the two must stay in step.
    ar << static_cast<DWORD>(current);
    ApplyQuality(m_nQuality);
}

void CaptureQualityCommand::Undo(CArchive& ar) {
    DWORD saved = 0;
    ar >> saved;
    ApplyQuality(static_cast<int>(saved));
}
