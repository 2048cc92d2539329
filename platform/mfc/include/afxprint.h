// Printing. There is no printer here: a print job goes to a recording printer, a memory surface the
// size of the screen device (what GetDeviceCaps answers for HORZRES and VERTRES) on which each page
// is drawn from white and then kept, with its number, in the list of recorded jobs. The print
// dialog is answered by a scripted answerer (plat::mfc::SetPrintDialogAnswerer); without one it
// answers OK with all pages, so that printing never waits for anybody.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "afxwnd.h"

// ---- the print dialog's record ------------------------------------------------------------------
#ifndef PD_ALLPAGES
#define PD_ALLPAGES 0x00000000
#define PD_SELECTION 0x00000001
#define PD_PAGENUMS 0x00000002
#define PD_NOSELECTION 0x00000004
#define PD_NOPAGENUMS 0x00000008
#define PD_COLLATE 0x00000010
#define PD_PRINTTOFILE 0x00000020
#define PD_PRINTSETUP 0x00000040
#define PD_NOWARNING 0x00000080
#define PD_RETURNDC 0x00000100
#define PD_RETURNIC 0x00000200
#define PD_RETURNDEFAULT 0x00000400
#define PD_USEDEVMODECOPIES 0x00040000
#define PD_DISABLEPRINTTOFILE 0x00080000
#define PD_HIDEPRINTTOFILE 0x00100000

typedef struct tagPDA {
    DWORD lStructSize;
    HWND hwndOwner;
    HGLOBAL hDevMode;
    HGLOBAL hDevNames;
    HDC hDC;
    DWORD Flags;
    WORD nFromPage;
    WORD nToPage;
    WORD nMinPage;
    WORD nMaxPage;
    WORD nCopies;
    HINSTANCE hInstance;
    LPARAM lCustData;
    void* lpfnPrintHook;
    void* lpfnSetupHook;
    LPCSTR lpPrintTemplateName;
    LPCSTR lpSetupTemplateName;
    HGLOBAL hPrintTemplate;
    HGLOBAL hSetupTemplate;
} PRINTDLGA, *LPPRINTDLGA;
typedef PRINTDLGA PRINTDLG;
typedef LPPRINTDLGA LPPRINTDLG;
#endif

// ---- CPrintDialog -------------------------------------------------------------------------------
// The print dialog of a print job. DoModal asks the scripted answerer; GetPrinterDC makes the
// recording printer's DC.
class CPrintDialog : public CObject {
    DECLARE_DYNAMIC(CPrintDialog)
public:
    explicit CPrintDialog(BOOL bPrintSetupOnly,
                          DWORD dwFlags = PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS |
                                          PD_HIDEPRINTTOFILE | PD_NOSELECTION,
                          CWnd* pParentWnd = NULL);
    virtual ~CPrintDialog();

    PRINTDLG m_pd;

    virtual INT_PTR DoModal();
    // The recording printer (also kept in m_pd.hDC); the caller deletes it.
    HDC CreatePrinterDC();
    HDC GetPrinterDC() const { return m_pd.hDC; }
    int GetCopies() const { return m_pd.nCopies; }
    BOOL PrintAll() const { return (m_pd.Flags & (PD_PAGENUMS | PD_SELECTION)) == 0; }
    BOOL PrintRange() const { return (m_pd.Flags & PD_PAGENUMS) != 0; }
    BOOL PrintSelection() const { return (m_pd.Flags & PD_SELECTION) != 0; }
    int GetFromPage() const;
    int GetToPage() const;
    CString GetDeviceName() const { return "Recording Printer"; }
    CString GetDriverName() const { return "recorder"; }
    CString GetPortName() const { return "REC:"; }

    CWnd* m_pParentWnd;
    BOOL m_bPrintSetupOnly;
};

// ---- CPrintInfo ---------------------------------------------------------------------------------
// A print job's state between the view's printing steps.
struct CPrintInfo {
    CPrintInfo();
    ~CPrintInfo();

    CPrintDialog* m_pPD;
    BOOL m_bDocObject;
    BOOL m_bDirect;           // print without asking
    BOOL m_bPreview;          // print preview (recorded like a print job, marked as preview)
    BOOL m_bContinuePrinting; // OnPrepareDC clears it to end the job
    UINT m_nCurPage;
    UINT m_nNumPreviewPages;
    CString m_strPageDesc;
    LPVOID m_lpUserData;
    CRect m_rectDraw;         // the page in logical units (set before OnPrint)
    UINT m_nOffsetPage;
    DWORD m_dwFlags;
    UINT m_nJobNumber;

    void SetMinPage(UINT nMinPage) { m_pPD->m_pd.nMinPage = static_cast<WORD>(nMinPage); }
    void SetMaxPage(UINT nMaxPage) { m_pPD->m_pd.nMaxPage = static_cast<WORD>(nMaxPage); }
    UINT GetMinPage() const { return m_pPD->m_pd.nMinPage; }
    UINT GetMaxPage() const { return m_pPD->m_pd.nMaxPage; }
    UINT GetFromPage() const { return m_pPD->m_pd.nFromPage; }
    UINT GetToPage() const { return m_pPD->m_pd.nToPage; }
    UINT GetOffsetPage() const { return m_nOffsetPage; }

    CPrintInfo(const CPrintInfo&) = delete;
    CPrintInfo& operator=(const CPrintInfo&) = delete;
};

// ---- the recording printer ----------------------------------------------------------------------
namespace plat::mfc {

struct PrintedPage {
    UINT page = 0;  // the page number the view printed
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, top row first
    uint32_t Pixel(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    // The same pixel as a COLORREF.
    COLORREF Color(int x, int y) const {
        uint32_t p = Pixel(x, y);
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
};
struct PrintJob {
    std::string document;  // the job's name: the document's title
    bool preview = false;
    bool completed = false;  // false when the job was abandoned
    std::vector<PrintedPage> pages;
};

// Jobs printed since the last clear, oldest first.
std::vector<PrintJob> RecordedPrintJobs();
void ClearRecordedPrintJobs();

// The print dialog's answer: IDOK or IDCANCEL, and for OK the range to print (0 for the pages
// the view offers) and whether the selection only is printed.
struct PrintDialogAnswer {
    int result = IDOK;
    UINT fromPage = 0;
    UINT toPage = 0;
    bool selection = false;
};
using PrintDialogAnswerer = std::function<PrintDialogAnswer(const PRINTDLG& pd)>;
void SetPrintDialogAnswerer(PrintDialogAnswerer answerer);

// A DC of the recording printer (a memory DC over a white page the size of the screen device);
// its pages are recorded by BeginPrintJob/EndPrintPage/EndPrintJob.
HDC CreateRecordingPrinterDC();
bool IsRecordingPrinterDC(HDC hDC);
void BeginPrintJob(HDC hDC, const char* documentName, bool preview);
void StartPrintPage(HDC hDC);
void EndPrintPage(HDC hDC, UINT nPage);
void EndPrintJob(HDC hDC, bool completed);
void DeleteRecordingPrinterDC(HDC hDC);

}  // namespace plat::mfc
