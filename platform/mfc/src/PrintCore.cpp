// Printing through the recording printer: the print dialog's scripted answer, the job's state,
// the view's print loop, and the pages kept for inspection.
#include <cstring>
#include <map>
#include <mutex>

#include "FrameInternal.h"

// Printing draws into a memory bitmap instead of on paper, and finished pages are copied into a
// list of jobs that can be read back later. A print command enters PrintJobOf, where the view
// prepares (DoPreparePrinting may ask the scripted answerer), and a loop then wraps the view's
// OnPrint in StartPrintPage and EndPrintPage, with BeginPrintJob and EndPrintJob around the whole.
// A table keyed by HDC ties a printer DC to its bitmap and its open job. The table, the job list
// and the answerer are shared statics under one non-recursive mutex, so code holding it must not
// call another function that locks.
IMPLEMENT_DYNAMIC(CPrintDialog, CObject)

namespace {

// A plain record that is copied freely: copies share the same bitmap and pixel pointer, which stay
// valid until DeleteRecordingPrinterDC frees them.
struct RecordingDC {
    HBITMAP hBitmap = NULL;
    HGDIOBJ hOldBitmap = NULL;
    uint32_t* pBits = nullptr;
    int width = 0;
    int height = 0;
    // An index rather than a pointer, because the job list may move its elements as it grows; -1
    // means no job is open on this DC.
    int jobIndex = -1;
};

// These statics are built on first use, so they work even when called while other globals are
// still being constructed.
std::mutex& Lock() {
    static std::mutex m;
    return m;
}

std::map<HDC, RecordingDC>& Recorders() {
    static std::map<HDC, RecordingDC> m;
    return m;
}

std::vector<plat::mfc::PrintJob>& Jobs() {
    static std::vector<plat::mfc::PrintJob> jobs;
    return jobs;
}

plat::mfc::PrintDialogAnswerer& Answerer() {
    static plat::mfc::PrintDialogAnswerer answerer;
    return answerer;
}

}  // namespace

namespace plat::mfc {

std::vector<PrintJob> RecordedPrintJobs() {
    std::lock_guard<std::mutex> guard(Lock());
    return Jobs();
}

void ClearRecordedPrintJobs() {
    std::lock_guard<std::mutex> guard(Lock());
    Jobs().clear();
    // Open jobs lose their index too; otherwise a page finished later would land in whatever new
    // job had taken that slot.
    for (auto& [hDC, rec] : Recorders())
        rec.jobIndex = -1;
}

void SetPrintDialogAnswerer(PrintDialogAnswerer answerer) {
    std::lock_guard<std::mutex> guard(Lock());
    Answerer() = std::move(answerer);
}

// Returns NULL on failure. The DC must go back through DeleteRecordingPrinterDC, since a bare
// DeleteDC would leave the bitmap and the table entry behind.
HDC CreateRecordingPrinterDC() {
    // A page the size the device reports (the screen's), white, 32 bits per pixel.
    HDC hScreen = ::GetDC(NULL);
    int width = ::GetDeviceCaps(hScreen, HORZRES);
    int height = ::GetDeviceCaps(hScreen, VERTRES);
    HDC hDC = ::CreateCompatibleDC(hScreen);
    ::ReleaseDC(NULL, hScreen);
    if (!hDC || width <= 0 || height <= 0)
        return NULL;
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
    bmi.bmiHeader.biWidth = width;
    bmi.bmiHeader.biHeight = -height;  // top row first
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* pBits = nullptr;
    HBITMAP hBitmap = ::CreateDIBSection(hDC, &bmi, DIB_RGB_COLORS, &pBits, NULL, 0);
    if (!hBitmap || !pBits) {
        if (hBitmap)
            ::DeleteObject(hBitmap);
        ::DeleteDC(hDC);
        return NULL;
    }
    RecordingDC rec;
    rec.hBitmap = hBitmap;
    // The bitmap selected before is kept because GDI does not delete a bitmap that is still
    // selected into a DC.
    rec.hOldBitmap = ::SelectObject(hDC, hBitmap);
    rec.pBits = static_cast<uint32_t*>(pBits);
    rec.width = width;
    rec.height = height;
    std::lock_guard<std::mutex> guard(Lock());
    Recorders()[hDC] = rec;
    return hDC;
}

bool IsRecordingPrinterDC(HDC hDC) {
    std::lock_guard<std::mutex> guard(Lock());
    return Recorders().count(hDC) != 0;
}

void BeginPrintJob(HDC hDC, const char* documentName, bool preview) {
    std::lock_guard<std::mutex> guard(Lock());
    auto it = Recorders().find(hDC);
    if (it == Recorders().end())
        return;
    PrintJob job;
    job.document = documentName ? documentName : "";
    job.preview = preview;
    Jobs().push_back(job);
    // From here on finished pages of this DC go to the new job; a job still open on it simply gets
    // no more pages.
    it->second.jobIndex = static_cast<int>(Jobs().size()) - 1;
}

void StartPrintPage(HDC hDC) {
    RecordingDC rec;
    {
        // The record is copied under the lock and the page is filled after it is released.
        // GdiFlush comes before the fill so that no batched drawing lands on the fresh page.
        std::lock_guard<std::mutex> guard(Lock());
        auto it = Recorders().find(hDC);
        if (it == Recorders().end())
            return;
        rec = it->second;
    }
    // Every page starts as white paper with the device's defaults.
    ::GdiFlush();
    std::fill(rec.pBits, rec.pBits + static_cast<size_t>(rec.width) * rec.height, 0x00FFFFFFu);
}

void EndPrintPage(HDC hDC, UINT nPage) {
    ::GdiFlush();
    // Pending drawing was flushed above, so the bits read here are complete. Without an open job,
    // for instance after ClearRecordedPrintJobs, the page is dropped.
    std::lock_guard<std::mutex> guard(Lock());
    auto it = Recorders().find(hDC);
    if (it == Recorders().end() || it->second.jobIndex < 0 ||
        it->second.jobIndex >= static_cast<int>(Jobs().size()))
        return;
    const RecordingDC& rec = it->second;
    PrintedPage page;
    page.page = nPage;
    page.width = rec.width;
    page.height = rec.height;
    page.pixels.resize(static_cast<size_t>(rec.width) * rec.height);
    // GDI leaves the top byte of a 32-bit pixel undefined in meaning, so it is masked off and
    // equal colours compare equal.
    for (size_t i = 0; i < page.pixels.size(); ++i)
        page.pixels[i] = rec.pBits[i] & 0x00FFFFFFu;
    Jobs()[static_cast<size_t>(rec.jobIndex)].pages.push_back(std::move(page));
}

void EndPrintJob(HDC hDC, bool completed) {
    std::lock_guard<std::mutex> guard(Lock());
    auto it = Recorders().find(hDC);
    if (it == Recorders().end() || it->second.jobIndex < 0 ||
        it->second.jobIndex >= static_cast<int>(Jobs().size()))
        return;
    Jobs()[static_cast<size_t>(it->second.jobIndex)].completed = completed;
    it->second.jobIndex = -1;
}

void DeleteRecordingPrinterDC(HDC hDC) {
    RecordingDC rec;
    {
        std::lock_guard<std::mutex> guard(Lock());
        auto it = Recorders().find(hDC);
        if (it == Recorders().end())
            return;
        rec = it->second;
        // The entry goes before the handle is freed, so a new DC that gets the same handle value
        // cannot match a stale record.
        Recorders().erase(it);
    }
    ::SelectObject(hDC, rec.hOldBitmap);
    ::DeleteObject(rec.hBitmap);
    ::DeleteDC(hDC);
}

}  // namespace plat::mfc

// ---- CPrintDialog -------------------------------------------------------------------------------

CPrintDialog::CPrintDialog(BOOL bPrintSetupOnly, DWORD dwFlags, CWnd* pParentWnd)
    : m_pParentWnd(pParentWnd), m_bPrintSetupOnly(bPrintSetupOnly) {
    std::memset(&m_pd, 0, sizeof m_pd);
    m_pd.lStructSize = sizeof m_pd;
    m_pd.Flags = dwFlags | PD_RETURNDC;
    if (bPrintSetupOnly)
        m_pd.Flags |= PD_PRINTSETUP;
    m_pd.nCopies = 1;
}

CPrintDialog::~CPrintDialog() = default;

// Returns -1 when no page range was chosen, so callers ask PrintRange first, as the print loop
// does.
int CPrintDialog::GetFromPage() const { return PrintRange() ? m_pd.nFromPage : -1; }

int CPrintDialog::GetToPage() const { return PrintRange() ? m_pd.nToPage : -1; }

INT_PTR CPrintDialog::DoModal() {
    plat::mfc::PrintDialogAnswerer answerer;
    {
        // The answerer is copied out and run without the lock, so it may itself call the recording
        // functions without a deadlock.
        std::lock_guard<std::mutex> guard(Lock());
        answerer = Answerer();
    }
    plat::mfc::PrintDialogAnswer answer;
    if (answerer)
        answer = answerer(m_pd);
    if (answer.result != IDOK)
        return IDCANCEL;
    // Choices of an earlier run are cleared first, as the same dialog object may be shown again.
    m_pd.Flags &= ~(PD_PAGENUMS | PD_SELECTION);
    if (answer.selection) {
        m_pd.Flags |= PD_SELECTION;
    } else if (answer.fromPage != 0) {
        m_pd.Flags |= PD_PAGENUMS;
        m_pd.nFromPage = static_cast<WORD>(answer.fromPage);
        // A missing last page means a single page: from 3 and to 0 gives 3 to 3.
        m_pd.nToPage = static_cast<WORD>(answer.toPage ? answer.toPage : answer.fromPage);
    }
    if ((m_pd.Flags & PD_RETURNDC) && !m_pd.hDC)
        CreatePrinterDC();
    return IDOK;
}

HDC CPrintDialog::CreatePrinterDC() {
    // The old DC is released first, by the way that fits its kind, so a second call leaks nothing.
    if (m_pd.hDC) {
        if (plat::mfc::IsRecordingPrinterDC(m_pd.hDC))
            plat::mfc::DeleteRecordingPrinterDC(m_pd.hDC);
        else
            ::DeleteDC(m_pd.hDC);
    }
    m_pd.hDC = plat::mfc::CreateRecordingPrinterDC();
    return m_pd.hDC;
}

// ---- CPrintInfo ---------------------------------------------------------------------------------

CPrintInfo::CPrintInfo()
    : m_pPD(new CPrintDialog(FALSE, PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOSELECTION)),
      m_bDocObject(FALSE),
      m_bDirect(FALSE),
      m_bPreview(FALSE),
      m_bContinuePrinting(TRUE),
      m_nCurPage(1),
      m_nNumPreviewPages(0),
      m_lpUserData(NULL),
      m_nOffsetPage(0),
      m_dwFlags(0),
      m_nJobNumber(static_cast<UINT>(-1)) {
    SetMinPage(1);
    // The print loop takes 0xFFFF as an open end and goes on until the view clears
    // m_bContinuePrinting.
    SetMaxPage(0xFFFF);  // not known
}

CPrintInfo::~CPrintInfo() {
    // The printer DC belongs to this object, so any CDC attached to it must detach before this
    // runs.
    if (m_pPD && m_pPD->m_pd.hDC) {
        if (plat::mfc::IsRecordingPrinterDC(m_pPD->m_pd.hDC))
            plat::mfc::DeleteRecordingPrinterDC(m_pPD->m_pd.hDC);
        else
            ::DeleteDC(m_pPD->m_pd.hDC);
        m_pPD->m_pd.hDC = NULL;
    }
    delete m_pPD;
}

// ---- the view's print job -----------------------------------------------------------------------

BOOL CView::DoPreparePrinting(CPrintInfo* pInfo) {
    CPrintDialog* pPD = pInfo->m_pPD;
    pPD->m_pd.nFromPage = static_cast<WORD>(pInfo->GetMinPage());
    pPD->m_pd.nToPage = static_cast<WORD>(pInfo->GetMaxPage());
    if (pInfo->m_bPreview || pInfo->m_bDirect) {
        // No dialog: the default printer.
        if (!pPD->m_pd.hDC)
            pPD->CreatePrinterDC();
    } else {
        pPD->m_pd.hwndOwner = GetSafeHwnd();
        if (pPD->DoModal() != IDOK)
            return FALSE;
    }
    if (!pPD->m_pd.hDC)
        return FALSE;
    if (CWinApp* pApp = AfxGetApp())
        pInfo->m_nNumPreviewPages = pApp->m_nNumPreviewPages;
    return TRUE;
}

namespace {

void PrintJobOf(CView* pView, BOOL bPreview) {
    CPrintInfo printInfo;
    printInfo.m_bPreview = bPreview;
    // The command that started the print is read from the last sent message; the direct print
    // command skips the dialog.
    const MSG& msg = AfxGetThreadState()->m_lastSentMsg;
    if (msg.message == WM_COMMAND && LOWORD(msg.wParam) == ID_FILE_PRINT_DIRECT)
        printInfo.m_bDirect = TRUE;
    if (!pView->OnPreparePrinting(&printInfo))
        return;
    HDC hDC = printInfo.m_pPD->m_pd.hDC;
    if (!hDC) {
        // The view did not prepare a printer: the default one.
        hDC = printInfo.m_pPD->CreatePrinterDC();
        if (!hDC) {
            AfxMessageBox(AFX_IDP_FAILED_TO_START_PRINT);
            return;
        }
    }
    CDC dcPrint;
    dcPrint.Attach(hDC);
    dcPrint.m_bPrinting = TRUE;
    CDocument* pDoc = pView->GetDocument();
    CString strTitle = pDoc ? pDoc->GetTitle() : CString();
    plat::mfc::BeginPrintJob(hDC, strTitle, bPreview != FALSE);

    // This comes before the page range is read, so the view can still set its minimum and maximum
    // here.
    pView->OnBeginPrinting(&dcPrint, &printInfo);
    // Pages within the range the dialog chose and the view offers.
    UINT nStartPage = printInfo.m_pPD->PrintRange() ? printInfo.GetFromPage()
                                                    : printInfo.GetMinPage();
    UINT nEndPage = printInfo.m_pPD->PrintRange() ? printInfo.GetToPage()
                                                  : printInfo.GetMaxPage();
    // Both ends are clamped to what the view offers: with pages 1 to 4, a request for 3 to 9
    // becomes 3 to 4.
    if (nEndPage < printInfo.GetMinPage())
        nEndPage = printInfo.GetMinPage();
    if (nEndPage > printInfo.GetMaxPage())
        nEndPage = printInfo.GetMaxPage();
    if (nStartPage < printInfo.GetMinPage())
        nStartPage = printInfo.GetMinPage();
    if (nStartPage > printInfo.GetMaxPage())
        nStartPage = printInfo.GetMaxPage();
    // The end becomes one past the last page in the direction of travel. Pages 2 to 4 stop at 5;
    // pages 4 to 2 run backwards and stop at 1. 0xFFFF stays as it is.
    int nStep = nEndPage >= nStartPage ? 1 : -1;
    nEndPage = nEndPage == 0xFFFF ? 0xFFFF : nEndPage + nStep;
    BOOL bError = FALSE;
    for (printInfo.m_nCurPage = nStartPage; printInfo.m_nCurPage != nEndPage;
         printInfo.m_nCurPage += nStep) {
        // The state is saved for each page, so the view's mapping and selected objects do not
        // carry over to the next one.
        int nSaved = dcPrint.SaveDC();
        pView->OnPrepareDC(&dcPrint, &printInfo);
        // The view ends a job of unknown length here, before a page is started, so no blank page
        // is recorded and the job still counts as completed.
        if (!printInfo.m_bContinuePrinting) {
            dcPrint.RestoreDC(nSaved);
            break;
        }
        plat::mfc::StartPrintPage(hDC);
        // The page in logical units of the view's mapping.
        printInfo.m_rectDraw.SetRect(0, 0, dcPrint.GetDeviceCaps(HORZRES),
                                     dcPrint.GetDeviceCaps(VERTRES));
        dcPrint.DPtoLP(&printInfo.m_rectDraw);
        // An exception still lets the page be recorded, the DC restored and OnEndPrinting called;
        // the job is then marked as not completed.
        try {
            pView->OnPrint(&dcPrint, &printInfo);
        } catch (CException* e) {
            e->Delete();
            bError = TRUE;
        }
        plat::mfc::EndPrintPage(hDC, printInfo.m_nCurPage);
        dcPrint.RestoreDC(nSaved);
        if (bError)
            break;
        // A job that never knows its end stops at a safe count.
        if (printInfo.m_nCurPage >= 0xFFFE)
            break;
    }
    pView->OnEndPrinting(&dcPrint, &printInfo);
    plat::mfc::EndPrintJob(hDC, !bError);
    // Detached because printInfo deletes the DC when it goes out of scope; dcPrint would otherwise
    // delete it as well.
    dcPrint.Detach();
}

}  // namespace

void CView::OnFilePrint() { PrintJobOf(this, FALSE); }

void CView::OnFilePrintPreview() {
    // No preview window here: the pages are recorded as a preview job.
    PrintJobOf(this, TRUE);
}
