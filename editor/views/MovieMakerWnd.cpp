#include "views/MovieMakerWnd.h"

#include "capture/DeviceEnumerator.h"
#include "model/SetConformerTypeCommand.h"
#include "output/FileConformer.h"
#include "output/TapeConformer.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/ZandorApp.h"
#include "shell/ZandorView.h"

namespace {

// The system device enumerator's categories of video and audio compressors.
const CLSID kVideoCompressorCategory = {0x33D9A760, 0x90C8, 0x11D0, {0xBD, 0x43, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};
const CLSID kAudioCompressorCategory = {0x33D9A761, 0x90C8, 0x11D0, {0xBD, 0x43, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};

void ExecuteTypeCommand(int type) {
    MovieMakerWnd* maker = GetMovieMakerWnd();
    if (maker && maker->GetConformerType() != type)
        SetConformerTypeCommand(type).Execute(TRUE);
}

}  // namespace

// ---- MovieMakerWnd -----------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(MovieMakerWnd, CDialog)

BEGIN_MESSAGE_MAP(MovieMakerWnd, CDialog)
    ON_WM_ERASEBKGND()
    ON_COMMAND(33013, MovieMakerWnd::OnTape)
    ON_COMMAND(33014, MovieMakerWnd::OnFile)
    ON_UPDATE_COMMAND_UI(33013, MovieMakerWnd::OnUpdateTape)
    ON_UPDATE_COMMAND_UI(33014, MovieMakerWnd::OnUpdateFile)
    ON_COMMAND(33016, MovieMakerWnd::OnMake)
    ON_UPDATE_COMMAND_UI(33016, MovieMakerWnd::OnUpdateMake)
    ON_COMMAND(33017, MovieMakerWnd::OnPause)
    ON_UPDATE_COMMAND_UI(33017, MovieMakerWnd::OnUpdatePause)
    ON_COMMAND(33018, MovieMakerWnd::OnCancelMaking)
    ON_UPDATE_COMMAND_UI(33018, MovieMakerWnd::OnUpdatePause)
    ON_COMMAND(32787, MovieMakerWnd::OnListVideoCompressors)
    ON_COMMAND(32788, MovieMakerWnd::OnListAudioCompressors)
END_MESSAGE_MAP()

MovieMakerWnd::MovieMakerWnd(CWnd* parent)
    : CDialog(IDD, parent), m_nConformerType(0), m_pActiveConformer(NULL), m_pTapeConformer(NULL),
      m_pFileConformer(NULL), m_pBar(NULL) {}

MovieMakerWnd::~MovieMakerWnd() {
    m_pActiveConformer = NULL;
    delete m_pTapeConformer;
    delete m_pFileConformer;
    delete m_pBar;
}

BOOL MovieMakerWnd::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText("MovieMakerWnd");
    if (ScreenLayout* layout = GetScreenLayout()) {
        const RECT* r = layout->GetMovieMakerWndRect();
        SetWindowPos(NULL, r->left, r->top, r->right - r->left, r->bottom - r->top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ShowWindow(SW_HIDE);
    GetMovieMakerBar(true);
    return TRUE;
}

TapeConformer* MovieMakerWnd::GetTapeConformer(bool create) {
    if (!m_pTapeConformer && create) {
        m_pTapeConformer = new TapeConformer;
        m_pTapeConformer->Create(TapeConformer::IDD, this);
    }
    return m_pTapeConformer;
}

FileConformer* MovieMakerWnd::GetFileConformer(bool create) {
    if (!m_pFileConformer && create) {
        m_pFileConformer = new FileConformer;
        m_pFileConformer->Create(FileConformer::IDD, this);
    }
    return m_pFileConformer;
}

MovieMakerBar* MovieMakerWnd::GetMovieMakerBar(bool create) {
    if (!m_pBar && create) {
        m_pBar = new MovieMakerBar(this);
        if (GetSafeHwnd())
            m_pBar->Create(idBarTemplate, this);
    }
    return m_pBar;
}

void MovieMakerWnd::SetConformerType(int type) {
    m_nConformerType = type;
    m_pActiveConformer = type == 0 ? static_cast<Conformer*>(GetTapeConformer(true))
                                   : static_cast<Conformer*>(GetFileConformer(true));
    for (Conformer* panel : {static_cast<Conformer*>(m_pTapeConformer), static_cast<Conformer*>(m_pFileConformer)})
        if (panel)
            panel->Activate(panel == m_pActiveConformer);
    if (GetSafeHwnd())
        Invalidate(TRUE);
    if (m_pBar)
        m_pBar->UpdateButtons();
    if (Settings* settings = GetSettings())
        settings->SetConformer(type == 1);
}

void MovieMakerWnd::Show(bool show) {
    if (show) {
        if (!m_pActiveConformer) {
            Settings* settings = GetSettings();
            SetConformerType(settings && settings->GetConformer() ? 1 : 0);
        }
        if (GetSafeHwnd())
            ShowWindow(SW_SHOW);
        return;
    }
    if (m_pActiveConformer)
        m_pActiveConformer->Activate(false);
    m_pActiveConformer = NULL;
    if (GetSafeHwnd())
        ShowWindow(SW_HIDE);
}

void MovieMakerWnd::OnTape() { ExecuteTypeCommand(0); }
void MovieMakerWnd::OnFile() { ExecuteTypeCommand(1); }
void MovieMakerWnd::OnUpdateTape(CCmdUI* ui) { ui->SetCheck(m_nConformerType == 0); }
void MovieMakerWnd::OnUpdateFile(CCmdUI* ui) { ui->SetCheck(m_nConformerType == 1); }

void MovieMakerWnd::OnMake() {
    if (m_pActiveConformer)
        m_pActiveConformer->OnMake();
}

void MovieMakerWnd::OnUpdateMake(CCmdUI* ui) {
    if (m_pActiveConformer)
        m_pActiveConformer->UpdateMake(ui);
}

void MovieMakerWnd::OnPause() {
    if (m_pActiveConformer)
        m_pActiveConformer->OnPause();
}

void MovieMakerWnd::OnUpdatePause(CCmdUI* ui) {
    if (m_pActiveConformer)
        m_pActiveConformer->UpdatePause(ui);
}

void MovieMakerWnd::OnCancelMaking() {
    if (m_pActiveConformer)
        m_pActiveConformer->OnCancel();
}

CString MovieMakerWnd::ListCompressors(bool video) {
    DeviceEnumerator devices(video ? kVideoCompressorCategory : kAudioCompressorCategory);
    CString text;
    for (int i = 0; devices.Select(i); ++i) {
        CString line;
        line.Format(video ? "Video Compressor %d: %s\n" : "Audio Compressor %d: %s\n", i + 1,
                    static_cast<LPCTSTR>(devices.GetFriendlyName()));
        text += line;
    }
    return text;
}

void MovieMakerWnd::OnListVideoCompressors() { ShowTextMessage(ListCompressors(true), 0); }
void MovieMakerWnd::OnListAudioCompressors() { ShowTextMessage(ListCompressors(false), 0); }

MovieMakerWnd* GetMovieMakerWnd() {
    ZandorView* view = ZandorView::Get();
    return view ? view->GetMovieMakerWnd() : NULL;
}

// ---- MovieMakerBar -----------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(MovieMakerBar, ToolTipDlg)

BEGIN_MESSAGE_MAP(MovieMakerBar, ToolTipDlg)
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_BN_CLICKED(1267, MovieMakerBar::OnTape)
    ON_BN_CLICKED(1266, MovieMakerBar::OnFile)
    ON_NOTIFY_EX(TTN_NEEDTEXT, 0, MovieMakerBar::OnToolTipText)
END_MESSAGE_MAP()

MovieMakerBar::MovieMakerBar(CWnd* parent) : ToolTipDlg(MovieMakerWnd::idBarTemplate, parent) {}

void MovieMakerBar::DoDataExchange(CDataExchange* dx) {
    ToolTipDlg::DoDataExchange(dx);
    DDX_Control(dx, idTape, m_tape);
    DDX_Control(dx, idFile, m_file);
}

BOOL MovieMakerBar::OnInitDialog() {
    ToolTipDlg::OnInitDialog();
    SetWindowText("MovieMakerBar");
    EnableToolTips(TRUE);
    m_background.LoadResource("MAKE_MOVIE_TOP_BAR");
    if (ScreenLayout* layout = GetScreenLayout()) {
        const RECT* r = layout->GetMovieMakerBarRect1();
        SetWindowPos(NULL, r->left, r->top, r->right - r->left, r->bottom - r->top,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        const RECT* tape = layout->GetMovieMakerBarControl1267Rect();
        const RECT* file = layout->GetMovieMakerBarControl1266Rect();
        m_tape.Initialize(2, 0);
        m_file.Initialize(2, 0);
        m_tape.SetWindowPos(NULL, tape->left, tape->top, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
        m_file.SetWindowPos(NULL, file->left, file->top, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    UpdateButtons();
    return TRUE;
}

void MovieMakerBar::OnPaint() {
    CPaintDC dc(this);
    if (!m_background.IsEmpty()) {
        CRect all(0, 0, m_background.Width(), m_background.Height());
        m_background.Draw(&dc, &all);
    }
}

void MovieMakerBar::UpdateButtons() {
    MovieMakerWnd* maker = DYNAMIC_DOWNCAST(MovieMakerWnd, GetParent());
    const int type = maker ? maker->GetConformerType() : 0;
    if (m_tape.GetSafeHwnd())
        m_tape.SetCheck(type == 0);
    if (m_file.GetSafeHwnd())
        m_file.SetCheck(type == 1);
    if (GetSafeHwnd())
        UpdateWindow();
}

void MovieMakerBar::OnTape() { ExecuteTypeCommand(0); }
void MovieMakerBar::OnFile() { ExecuteTypeCommand(1); }

BOOL MovieMakerBar::OnToolTipText(UINT, NMHDR* header, LRESULT* result) {
    *result = 0;
    return DialogToolTipText(header);
}
