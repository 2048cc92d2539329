// The disk meter: the lower half of the capture window. It shows the capture drive, its free and
// used space in figures and as a pie, the capture time the free space still allows, and with the
// encoder in use a quality slider whose changes are undoable. The disk-space functions of the
// capture drive (all in KB) live here too.
#pragma once
#include <afxwin.h>

#include "model/Command.h"
#include "model/Dib.h"
#include "model/DibSection.h"
#include "shell/Caliper.h"
#include "shell/DibButton.h"
#include "shell/TDialog.h"

// The disk-space service: counted; one is held for the whole run.
void BeginDiskSpace();
void EndDiskSpace();
int GetDiskSpaceCount();
// Sizes of the drive of the "Captured video file" setting, in KB.
DWORD GetCaptureDiskSize();
DWORD GetCaptureDiskFree();
DWORD GetCaptureDiskUsed();
// Seconds of capture that the free space allows at the camcorder engine's rate, rounded.
int GetCaptureTimeLeft();
void GetCaptureTimeLeftMinutes(int* minutes, int* seconds);
// The rounding of a capture time by its size.
int RoundCaptureTime(long freeKb, int rate);
// "C:\" of the capture drive.
CString GetCaptureDriveRoot();

class DiskometerPie : public CWnd {
public:
    DiskometerPie() = default;
    BOOL Create(const RECT& rect, CWnd* parent, UINT id, Dib* background);
    void SetValues(double first, double second);
    double GetSecond() const { return m_second; }

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    DECLARE_MESSAGE_MAP()

    Dib* m_pBackground = nullptr;
    CRect m_rect;
    double m_first = 0;
    double m_second = 0;
};

class Diskometer : public TDialog {
public:
    enum { IDD = 867, kTimer = 3041, kButtonId = 1819, kSliderId = 1820, kPieId = 1822 };

    explicit Diskometer(CWnd* parent);
    ~Diskometer() override;

    // The capture window's meter; the window is made when there is none.
    static Diskometer* Get();
    // The meter when one exists.
    static Diskometer* GetExisting();

    void Activate(BOOL on);
    void ShowQuality(BOOL show);
    void SetQuality(int quality);
    int GetQuality() const { return m_nQuality; }
    void RedrawAll(CDC* dc);
    // The button and menu command: the capture file and folder.
    void OnChooseFile();

    // The time left as the meter words it.
    static CString FormatTimeLeft(int seconds);
    // The quality as shown: "20%" to "100%".
    static CString FormatQuality(int position);
    BOOL IsSlowTimer() const { return m_bSlowTimer; }
    BOOL IsQualityShown() const { return m_bShowQuality; }
    BOOL IsActive() const { return m_bHoldsService; }
    UINT_PTR GetTimerId() const { return m_nTimer; }
    const CString& GetTimeLeftText() const { return m_timeLeftText; }
    // The free and used figures as last drawn.
    const CString& GetFreeText() const { return m_freeText; }
    const CString& GetUsedText() const { return m_usedText; }
    void OnTimerTick();

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnTimer(UINT id);
    afx_msg LRESULT OnSliderMoved(WPARAM, LPARAM position);
    afx_msg BOOL OnToolTipText(UINT id, NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

    void DrawBackground();
    void DrawFolder(CDC* dc);
    void DrawCaptureTime(CDC* dc);
    void DrawRemaining(CDC* dc);
    void DrawQuality(CDC* dc);
    void SetTimerPeriod(BOOL slow);

    DibButton m_button;
    Slider m_slider;
    DiskometerPie m_pie;
    UINT_PTR m_nTimer = 0;
    BOOL m_bRedrawAfterCapture = FALSE;
    BOOL m_bShowQuality = FALSE;
    int m_nQuality;
    BOOL m_bSlowTimer = TRUE;
    DibSection m_background;
    BOOL m_bHoldsService = FALSE;
    CString m_timeLeftText;
    CString m_freeText, m_usedText;
};

// A change of the capture quality; merges with the one before it.
class CaptureQualityCommand : public Command {
    DECLARE_SERIAL(CaptureQualityCommand)
public:
    CaptureQualityCommand() = default;
    explicit CaptureQualityCommand(int quality) : m_nQuality(quality) {}
    void Serialize(CArchive& ar) override;
    UINT GetNameId() override { return 50491; }
    BOOL CanMerge() override { return TRUE; }
    void Do(CArchive& ar) override;
    void Undo(CArchive& ar) override;

    int m_nQuality = 85;
};
