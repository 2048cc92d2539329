// The about box with its hidden clicks, the progress dialog that runs a job on a worker thread, and the
// thumbnail control.
#pragma once
#include <afxwin.h>

#include "model/Dib.h"
#include "model/DibSection.h"
#include "model/RefPtr.h"
#include "model/Timecode.h"
#include "shell/DibButton.h"
#include "shell/TDialog.h"
#include "shell/XDC.h"

// Sent to the main view by the about box's credits button: wParam is the hidden-click state
// (2: the guided tour, else the credits).
#define WM_GUIDED_TOUR_OR_CREDITS 3048
// Posted by a progress job when it is done.
#define WM_PROGRESS_DONE 3033

class AboutDlg : public CDialog {
public:
    enum { IDD = 800, kCreditsId = 2 };
    explicit AboutDlg(CWnd* parent = NULL) : CDialog(IDD, parent), m_nHiddenClicks(0) {}

    // The hidden areas pressed in order: 4 then 5 gives 2.
    void TrackHiddenClicks(CPoint point);

    DibButton m_ok, m_credits;
    XStatic m_texts[8];
    Dib m_background;
    int m_nHiddenClicks;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnCreditsButton();
    DECLARE_MESSAGE_MAP()
};

class StillView;

// The credits, shown page by page in the player's still picture every two seconds. The dialog
// itself stays off screen and only takes the input that ends it.
class CreditsDlg : public CDialog {
public:
    enum { IDD = 1398, kTimerId = 3042, kPageCount = 12 };
    explicit CreditsDlg(CWnd* parent = NULL);
    ~CreditsDlg() override;

    void ShowNextPage();
    void Finish();

    UINT_PTR m_nTimer;
    int m_nPage;
    CRect m_pictureRect;
    StillView* m_pStill;
    CPoint m_positions[18];

protected:
    void DoDataExchange(CDataExchange*) override {}
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void DrawPage(int page);
    afx_msg void OnTimer(UINT id);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()
};

class ProgressDlg;

// A job a progress dialog runs. Run works on the worker thread and posts WM_PROGRESS_DONE to the
// dialog when it ends; Cancel, on the user-interface thread, asks it to stop.
class ProgressDlgCallback {
public:
    virtual ~ProgressDlgCallback() = default;
    virtual void Run(ProgressDlg* dialog) = 0;
    virtual void Cancel(ProgressDlg* dialog) = 0;
};

class ProgressDlg : public TDialog {
public:
    enum { IDD = 829, kProgressId = 1300, kTextId = 1301 };
    ProgressDlg(CString title, CString text, ProgressDlgCallback* callback, CWnd* parent = NULL);
    ProgressDlg(UINT templateId, ProgressDlgCallback* callback, CWnd* parent = NULL);
    ~ProgressDlg() override;

    // Returns only once the job's worker has ended, so that what the job uses may go; a dialog
    // that ended without the job's word (closed from outside) first asks the job to stop.
    int DoModal() override;

    // Callable from the worker.
    void SetRange(int low, int high);
    void SetStep(int step);
    void SetPos(int position);

    CStatic m_text;
    CWnd m_progress;
    DibButton m_cancel;
    CString m_title;
    CString m_message;
    ProgressDlgCallback* m_pCallback;
    int m_bStarted;
    BOOL m_bDone;  // the job posted its end
    CWinThread* m_pWorker = NULL;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;
    afx_msg LRESULT OnDone(WPARAM, LPARAM);
    static UINT RunWorker(LPVOID dialog);
    void WaitForWorker();
    DECLARE_MESSAGE_MAP()
};

class Asset;
class Clip;

// A static control showing one frame of a clip. It keeps its asset alive while the frame is shown.
class PiconWnd : public CStatic {
public:
    PiconWnd();
    ~PiconWnd() override;

    // A 24-bit picture of the rectangle's size.
    BOOL CreateSurface(const RECT& rect);
    // The frame at the clip's trim start plus the offset; black when there is none to draw.
    void SetClip(Clip* clip, Timecode offset);
    void Fill(COLORREF color);

    DibSection m_picture;
    RefPtr<Asset> m_asset;
    Timecode m_time;

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()
};
