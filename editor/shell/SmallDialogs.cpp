/*
 * Four small windows of the shell. AboutDlg places its controls over a picture and hands the state
 * of its hidden clicks to the main view; CreditsDlg draws a new page into the player's still view
 * at each timer tick until a click, a key or the last page ends it. ProgressDlg runs a callback on
 * a worker thread that starts during data exchange, learns of its end by a posted message, and
 * does not return from DoModal before the thread has ended. PiconWnd keeps one frame in a DIB
 * section and paints from that.
 */
#include "shell/SmallDialogs.h"

#include <algorithm>

#include <afxthread.h>
#include <commctrl.h>

#include <cstdlib>
#include <vector>

#include "media/Player.h"
#include "media/PlayerWnd.h"
#include "model/Asset.h"
#include "model/Clip.h"
#include "model/DibSectionDC.h"
#include "shell/Fonts.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/ZandorApp.h"
#include "shell/ZandorView.h"

// ---- AboutDlg ----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(AboutDlg, CDialog)
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_BN_CLICKED(AboutDlg::kCreditsId, AboutDlg::OnCreditsButton)
END_MESSAGE_MAP()

namespace {
// The place in this list is the index into m_texts, and it does not follow the ids: m_texts[6] is
// control 2015 and m_texts[7] is control 2014.
const int kAboutTextIds[8] = {2006, 2016, 2007, 2017, 2012, 2013, 2015, 2014};
}

void AboutDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, kCreditsId, m_credits);
    for (int i = 0; i < 8; ++i)
        DDX_Control(dx, kAboutTextIds[i], m_texts[i]);
}

// The order matters: the Credits button must be in its place before the texts are laid out,
// because they are cut at its left edge. Without a screen layout the controls stay where the
// template put them.
BOOL AboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_background.LoadResource("KAVLO_ABOUT_SCREEN", TRUE);
    ScreenLayout* layout = GetScreenLayout();
    Fonts* fonts = GetFonts();
    Settings* settings = GetSettings();
    if (!layout)
        return TRUE;
    // Only the left and top of the rectangle count; SWP_NOSIZE leaves the button the size it
    // already has.
    auto placeButton = [](DibButton& button, UINT caption, const RECT* at) {
        button.Initialize(0, DibButton::kindNamed);
        button.DrawCaption(LoadResString(caption));
        button.SetWindowPos(NULL, at->left, at->top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    };
    placeButton(m_ok, 50508, layout->GetAboutDlgAboutScreenRect());
    placeButton(m_credits, 50509, layout->GetAboutDlgRect3());
    const struct {
        int index;
        const RECT* rect;
        CFont* font;
        bool colored;
    } texts[] = {
        {0, layout->GetAboutDlgRect1(), fonts ? fonts->GetSansSerif16() : NULL, false},
        {1, layout->GetAboutDlgRect2(), fonts ? fonts->GetSansSerif16() : NULL, false},
        {2, layout->GetAboutDlgControl2007Rect(), fonts ? fonts->GetNormalFont() : NULL, false},
        {4, layout->GetAboutDlgControl2012Rect2(), fonts ? fonts->GetArial12() : NULL, true},
        {5, layout->GetAboutDlgControl2013Rect(), fonts ? fonts->GetArial12() : NULL, true},
        {7, layout->GetAboutDlgControl2014Rect(), fonts ? fonts->GetArial12() : NULL, true},
        {6, layout->GetAboutDlgControl2015Rect(), fonts ? fonts->GetArial12() : NULL, true},
    };
    // GetWindowRect answers in screen coordinates, while the text rectangles are in client
    // coordinates, so the button's rectangle is converted before the two are compared.
    CRect credits;
    m_credits.GetWindowRect(&credits);
    ScreenToClient(&credits);
    for (const auto& t : texts) {
        XStatic& text = m_texts[t.index];
        // The copyright lines reach under the Credits button, and a static paints through its
        // parent's area: each line ends where the button starts, so the button stays whole.
        CRect place(*t.rect), under;
        // A text from 100 to 400 with the button starting at 300 ends at 300. If the button
        // started at 80, left of the text, the max would give a right edge of 100: an empty
        // rectangle, not one turned inside out.
        if (under.IntersectRect(&place, &credits))
            place.right = std::max(place.left, std::min<LONG>(place.right, credits.left));
        text.MoveWindow(&place);
        text.ShowWindow(SW_SHOW);
        text.SetBackground(place, &m_background);
        text.m_pFont = t.font;
        // The first three stand on the picture's dark banner.
        text.m_textColor = t.colored ? layout->GetAboutDlgColor1() : RGB(255, 255, 255);
    }
    if (settings)
        m_texts[0].SetWindowText(settings->GetProductName() + " " + settings->GetVersionText());
    // m_texts[3], control 2017, has no entry in the table above and is not shown.
    m_texts[3].ShowWindow(SW_HIDE);
    // The window takes the picture's size before CenterWindow, which centres it by the size it has
    // at that moment.
    SetWindowPos(NULL, 0, 0, m_background.Width(), m_background.Height(), SWP_NOMOVE | SWP_NOZORDER);
    CenterWindow();
    ShowWindow(SW_SHOW);
    return TRUE;
}

// TRUE tells Windows that the background is done, so the default brush does not paint over the
// picture.
BOOL AboutDlg::OnEraseBkgnd(CDC* dc) {
    m_background.Draw(dc);
    return TRUE;
}

// The state goes from 0 to 1 in the first area and from 1 to 2 in the second; every other click
// sets it back to 0. A second click in the first area therefore also resets it, unless the areas
// overlap there, and so does any click once the state is 2.
void AboutDlg::TrackHiddenClicks(CPoint point) {
    ScreenLayout* layout = GetScreenLayout();
    if (!layout)
        return;
    if (CRect(*layout->GetAboutDlgRect4()).PtInRect(point) && m_nHiddenClicks == 0)
        m_nHiddenClicks = 1;
    else
        m_nHiddenClicks = CRect(*layout->GetAboutDlgRect5()).PtInRect(point) && m_nHiddenClicks == 1 ? 2 : 0;
}

void AboutDlg::OnLButtonDown(UINT flags, CPoint point) {
    TrackHiddenClicks(point);
    CDialog::OnLButtonDown(flags, point);
}

// EndDialog only marks the modal loop as finished. The message to the view is sent, not posted, so
// DoModal returns after the view has dealt with it, and m_nHiddenClicks is still valid here.
void AboutDlg::OnCreditsButton() {
    EndDialog(IDOK);
    if (ZandorView* view = ZandorView::Get())
        if (view->GetSafeHwnd())
            view->SendMessage(WM_GUIDED_TOUR_OR_CREDITS, m_nHiddenClicks, 0);
}

// ---- CreditsDlg --------------------------------------------------------------------------------

namespace {

// Places of the credit lines in m_positions.
enum { pA1, pA2, pB1, pB2, pSingle, p11a, p11b, p10a, p10b, p10c, p10d, p10e, p10f, p4a, p4b, p4c, p4d, p4e };

void FillPicture(DibSection& picture, COLORREF color) {
    if (picture.IsEmpty())
        return;
    DibSectionDC dc(picture);
    dc.FillSolidRect(0, 0, picture.Width(), picture.Height(), color);
}

// One line of a credits page: a string id, an index into m_positions, and whether it gets the
// heading font.
struct Line {
    UINT text;
    int place;
    bool heading;
};

}  // namespace

BEGIN_MESSAGE_MAP(CreditsDlg, CDialog)
    ON_WM_TIMER()
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CreditsDlg::CreditsDlg(CWnd* parent) : CDialog(IDD, parent), m_nTimer(0), m_nPage(-1), m_pStill(NULL) {}

// Finish sets m_nTimer to 0, so this applies only when the dialog goes away without it and still
// has its window.
CreditsDlg::~CreditsDlg() {
    if (m_nTimer && GetSafeHwnd())
        KillTimer(m_nTimer);
}

// Takes the mouse capture, because the dialog lies off screen and clicks elsewhere in the editor
// must still reach OnLButtonDown. Finish undoes what is set up here: timer, capture, still view
// and hidden video window.
BOOL CreditsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetCapture();
    m_nTimer = SetTimer(kTimerId, 2000, NULL);
    ScreenLayout* layout = GetScreenLayout();
    m_pictureRect = layout ? CRect(*layout->GetVideoPreviewRect()) : CRect(0, 0, 320, 240);
    Player* player = GetPlayer();
    m_pStill = player ? player->GetStillView() : NULL;
    if (m_pStill) {
        FillPicture(m_pStill->m_picture, layout ? layout->GetVideoTrackColor1() : RGB(0, 0, 0));
        m_pStill->ShowWindow(SW_SHOW);
    }
    // The credits take the video's place for their time.
    if (PlayerWnd* video = player ? player->GetPlayerWnd() : NULL)
        video->HideVideoWindow();
    // Seeds the rand that DrawPage uses to order the pairs, so the order can differ from one
    // showing to the next.
    srand(::GetTickCount());
    const int w = m_pictureRect.Width(), h = m_pictureRect.Height(), x = w / 2;
    // The entries stand in the order of the place enum, and both must change together. With a
    // height of 240, pA1 is at 52, pB1 at 150 and pSingle at 110; all lines share the middle x.
    const int ys[18] = {h / 4 - 8,  h / 4 + 6,      5 * h / 8,      5 * h / 8 + 14, h / 2 - 10,     h / 2 - 14,
                        h / 2,      h / 4 - 20,     h / 4 - 6,      h / 4 + 14,     5 * h / 8,      5 * h / 8 + 14,
                        5 * h / 8 + 34, h / 2 - 44, h / 2 - 30,     h / 2 - 10,     h / 2 + 10,     h / 2 + 30};
    for (int i = 0; i < 18; ++i)
        m_positions[i] = CPoint(x, ys[i]);
    // Shows page 0 at once; otherwise the still view would stay blank until the first tick.
    ShowNextPage();
    SetWindowPos(NULL, -1000, -1000, 1, 1, SWP_NOZORDER | SWP_SHOWWINDOW);
    return TRUE;
}

// Clears the still picture and draws one page into it. Without a still view, or with a page
// outside 0 to 11, nothing happens. The page table is built once, at the first call.
void CreditsDlg::DrawPage(int page) {
    static const std::vector<Line> pages[kPageCount] = {
        {{50836, pSingle, false}},
        {{50800, pA1, true}, {50801, pA2, false}, {50802, pB1, true}, {50803, pB2, false}},
        {{50804, pA1, true}, {50805, pA2, false}, {50806, pB1, true}, {50807, pB2, false}},
        {{50808, pA1, true}, {50809, pA2, false}, {50864, pB1, true}, {50865, pB2, false}},
        {{50810, p4a, true}, {50811, p4b, false}, {50812, p4c, false}, {50813, p4d, false}, {50814, p4e, false}},
        {{50816, pA1, true}, {50817, pA2, false}, {50818, pB1, true}, {50819, pB2, false}},
        {{50860, pA1, true}, {50861, pA2, false}, {50862, pB1, true}, {50863, pB2, false}},
        {{50846, pA1, true}, {50847, pA2, false}, {50848, pB1, true}, {50849, pB2, false}},
        {{50820, pA1, true}, {50821, pA2, false}, {50822, pB1, true}, {50823, pB2, false}},
        {{50824, pA1, true}, {50825, pA2, false}, {50826, pB1, true}, {50827, pB2, false}},
        {{50828, p10a, true}, {50829, p10b, false}, {50830, p10c, true}, {50831, p10d, true},
         {50832, p10e, false}, {50833, p10f, true}},
        {{50834, p11a, true}, {50835, p11b, false}},
    };
    if (!m_pStill || page < 0 || page >= kPageCount)
        return;
    ScreenLayout* layout = GetScreenLayout();
    DibSection& picture = m_pStill->m_picture;
    FillPicture(picture, layout ? layout->GetVideoTrackColor1() : RGB(0, 0, 0));
    const std::vector<Line>& lines = pages[page];
    // On the pages of two pairs, chance decides which pair stands above.
    bool swap = lines.size() == 4 && lines[0].place == pA1 && (rand() & 1);
    Fonts* fonts = GetFonts();
    {
        // The inner block ends the drawing DC before the view is asked to repaint from the same
        // picture.
        DibSectionDC dc(picture);
        for (const Line& line : lines) {
            int place = line.place;
            // Both lines of a pair move together, so a heading stays above its own text: pA1
            // trades with pB1 and pA2 with pB2. Pages with other line counts, such as the
            // five-line one, keep their places.
            if (swap)
                place = place == pA1 ? pB1 : place == pA2 ? pB2 : place == pB1 ? pA1 : place == pB2 ? pA2 : place;
            CFont* font = fonts ? (line.heading ? fonts->GetNormalFont() : fonts->GetArial20()) : NULL;
            // The earlier font is put back after each line, so that no shared font is still
            // selected when the DC goes.
            CFont* previous = font ? dc.SelectObject(font) : NULL;
            XDC::From(&dc)->DrawTextAt(LoadResString(line.text), m_positions[place], RGB(0, 0, 0), XDC_TRANSPARENT,
                                       XDC_CENTER | XDC_VCENTER | DT_NOPREFIX);
            if (font)
                dc.SelectObject(previous);
        }
    }
    m_pStill->Invalidate(FALSE);
}

// m_nPage starts at -1, so the first call shows page 0. With twelve pages and a tick every 2000
// ms, the twelfth tick raises it to 12 and ends the credits after about 24 seconds.
void CreditsDlg::ShowNextPage() {
    ++m_nPage;
    if (m_nPage >= kPageCount) {
        Finish();
        return;
    }
    DrawPage(m_nPage);
}

// The one way out for the timer, a click and a key. Clearing m_nTimer keeps a later call or the
// destructor from killing the timer again.
void CreditsDlg::Finish() {
    if (m_nTimer)
        KillTimer(m_nTimer);
    m_nTimer = 0;
    Player* player = GetPlayer();
    if (PlayerWnd* video = player ? player->GetPlayerWnd() : NULL)
        video->ShowVideoWindow();
    if (m_pStill)
        m_pStill->ShowWindow(SW_HIDE);
    // Another window may have taken the capture since; only our own is released.
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    EndDialog(IDOK);
}

void CreditsDlg::OnTimer(UINT id) {
    if (id == kTimerId)
        ShowNextPage();
}

void CreditsDlg::OnLButtonDown(UINT, CPoint) { Finish(); }

// Runs before the message is dispatched, so Enter and Escape do not reach the usual dialog
// handling either.
BOOL CreditsDlg::PreTranslateMessage(MSG* msg) {
    // Any key ends the credits and goes nowhere else.
    if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) {
        Finish();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

// ---- ProgressDlg -------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(ProgressDlg, TDialog)
    ON_MESSAGE(WM_PROGRESS_DONE, ProgressDlg::OnDone)
END_MESSAGE_MAP()

ProgressDlg::ProgressDlg(CString title, CString text, ProgressDlgCallback* callback, CWnd* parent)
    : TDialog(IDD, parent), m_title(title), m_message(text), m_pCallback(callback), m_bStarted(0), m_bDone(FALSE) {}

// Title and message start empty here, and OnInitDialog writes them over the template's own texts.
// Set m_title and m_message before DoModal, or set the controls after OnInitDialog.
ProgressDlg::ProgressDlg(UINT templateId, ProgressDlgCallback* callback, CWnd* parent)
    : TDialog(templateId, parent), m_pCallback(callback), m_bStarted(0), m_bDone(FALSE) {}

// The first exchange comes from within CDialog::OnInitDialog. The window exists and the controls
// are attached by then, so the job may report progress at once, even before
// ProgressDlg::OnInitDialog has finished.
void ProgressDlg::DoDataExchange(CDataExchange* dx) {
    TDialog::DoDataExchange(dx);
    DDX_Control(dx, kTextId, m_text);
    DDX_Control(dx, kProgressId, m_progress);
    DDX_Control(dx, IDCANCEL, m_cancel);
    // The job starts with the first exchange, once.
    if (!m_bStarted) {
        // Later UpdateData calls come through here again; the flag keeps them from starting a
        // second worker.
        m_bStarted = 1;
        // The thread starts suspended so that m_bAutoDelete is cleared before it can finish.
        // Otherwise a short job could delete its CWinThread, and m_pWorker and the handle waited
        // on in WaitForWorker would be invalid.
        m_pWorker = AfxBeginThread(&ProgressDlg::RunWorker, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
        if (m_pWorker) {
            m_pWorker->m_bAutoDelete = FALSE;
            m_pWorker->ResumeThread();
        }
    }
}

// When OnDone ended the dialog, m_bDone is set and only the wait remains. When something else
// ended it, the wait of 0 ms tests whether the thread still runs, and if so the job is asked to
// stop. Cancel is then called after the window has been destroyed, so it must not count on the
// window.
int ProgressDlg::DoModal() {
    const int result = TDialog::DoModal();
    if (m_pWorker) {
        // A job that said it was done is not cancelled while its thread winds down.
        if (!m_bDone && ::WaitForSingleObject(m_pWorker->m_hThread, 0) != WAIT_OBJECT_0 && m_pCallback)
            m_pCallback->Cancel(this);
        WaitForWorker();
        delete m_pWorker;
        m_pWorker = NULL;
    }
    return result;
}

// The worker may be inside a send to the progress bar when the dialog ends: its thread keeps
// answering sent messages while it waits, or the two would wait on each other.
void ProgressDlg::WaitForWorker() {
    const HANDLE thread = m_pWorker->m_hThread;
    // A sent message ends the wait with WAIT_OBJECT_0 + 1, and the loop goes round again; only the
    // end of the thread gives WAIT_OBJECT_0.
    while (::MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_SENDMESSAGE) != WAIT_OBJECT_0) {
        // PeekMessage delivers waiting sent messages as a side effect, which is all it is called
        // for. Nothing is removed from the queue, and msg is not used.
        MSG msg;
        ::PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

// DoModal leaves m_pWorker NULL, so this waits only if the worker was started without DoModal
// running to its end. It does not call Cancel: the job has to finish by itself.
ProgressDlg::~ProgressDlg() {
    if (m_pWorker) {
        WaitForWorker();
        delete m_pWorker;
    }
}

// Thread entry. The return of Run does not close the dialog; the job has to post WM_PROGRESS_DONE
// itself. Without a callback the message is posted here, so the dialog closes at once.
UINT ProgressDlg::RunWorker(LPVOID dialog) {
    ProgressDlg* self = static_cast<ProgressDlg*>(dialog);
    if (self->m_pCallback)
        self->m_pCallback->Run(self);
    else
        ::PostMessageA(self->m_hWnd, WM_PROGRESS_DONE, 0, 0);
    return 0;
}

BOOL ProgressDlg::OnInitDialog() {
    TDialog::OnInitDialog();
    m_cancel.Initialize(1, DibButton::kindDialog);
    SetWindowText(m_title);
    m_text.SetWindowText(m_message);
    return TRUE;
}

// The base class is not called, since it would end the dialog while the job is still running.
void ProgressDlg::OnCancel() {
    // The dialog stays until the job reports that it stopped.
    if (m_pCallback)
        m_pCallback->Cancel(this);
}

// m_bDone must be set for DoModal to skip Cancel. The result is IDOK even when the job stopped
// because of Cancel, so a caller that needs the difference has to get it from the job.
LRESULT ProgressDlg::OnDone(WPARAM, LPARAM) {
    m_bDone = TRUE;
    EndDialog(IDOK);
    return 0;
}

namespace {
// Works with plain window handles, because MFC's window objects belong to the thread that made
// them. The send returns only after the dialog's thread has handled it, and without a window
// nothing is sent.
void SendToProgress(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (dialog)
        ::SendMessageA(::GetDlgItem(dialog, ProgressDlg::kProgressId), message, wParam, lParam);
}
}  // namespace

// Both bounds travel as 16-bit halves of one LPARAM, so they must stay within 0 to 65535; 70000
// would arrive as 4464.
void ProgressDlg::SetRange(int low, int high) { SendToProgress(m_hWnd, PBM_SETRANGE, 0, MAKELPARAM(low, high)); }
void ProgressDlg::SetStep(int step) { SendToProgress(m_hWnd, PBM_SETSTEP, step, 0); }
void ProgressDlg::SetPos(int position) { SendToProgress(m_hWnd, PBM_SETPOS, position, 0); }

// ---- PiconWnd ----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(PiconWnd, CStatic)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

PiconWnd::PiconWnd() : m_time(0) {}

PiconWnd::~PiconWnd() = default;

BOOL PiconWnd::CreateSurface(const RECT& rect) {
    return m_picture.CreateDIBSection(rect.right - rect.left, rect.bottom - rect.top, 24);
}

// The shown frame is known by its asset and its time within the asset. A trim start of 100 with
// offset 20 and one of 90 with offset 30 both give 120, so for the same asset the second call
// draws nothing.
void PiconWnd::SetClip(Clip* clip, Timecode offset) {
    Asset* asset = clip ? clip->GetAsset() : NULL;
    Timecode time = asset ? clip->GetTrimStart() + offset : Timecode(0);
    if (asset == m_asset.Get() && time == m_time)
        return;
    // Stored before the drawing, so a frame that cannot be made stays black and is not tried again
    // until the asset or the time changes.
    m_asset = asset;
    m_time = time;
    if (!asset || !asset->CreatePicon(m_picture, clip, offset))
        Fill(RGB(0, 0, 0));
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

// Does not touch m_asset and m_time: a SetClip for the frame already noted there returns early and
// leaves this colour standing.
void PiconWnd::Fill(COLORREF color) {
    if (!m_picture.GetBitmap())
        return;
    {
        DibSectionDC dc(m_picture);
        dc.FillSolidRect(0, 0, m_picture.Width(), m_picture.Height(), color);
    }
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

void PiconWnd::OnPaint() {
    // The paint DC also validates the window; without it Windows would keep sending WM_PAINT.
    CPaintDC dc(this);
    m_picture.Draw(&dc);
}

// The picture covers the control.
BOOL PiconWnd::OnEraseBkgnd(CDC*) { return TRUE; }
