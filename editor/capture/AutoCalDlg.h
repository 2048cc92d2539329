// The record-deck calibration's dialog: an introduction, the connection before the test, the
// measurement with its progress bar, and the result. After an upgrade from the earlier product
// it first offers that product's delays.
#pragma once
#include "shell/DibButton.h"
#include "shell/TDialog.h"

class AutoCalibrate;

class AutoCalDlg : public TDialog {
public:
    enum {
        IDD = 843,
        idHelp = 1726,
        idExtra = 1805,
        idBack = 1800,
        idNext = 1801,
        idText = 1802,
        idProgress = 1803,
        idDetail = 1804,
        timerPoll = 404
    };
    // The run takes about this long; the progress bar is timed by it.
    static const DWORD kRunMs = 342000;

    // The calibration must have been Init'ed by the caller.
    AutoCalDlg(AutoCalibrate* calibration, CWnd* parent = NULL);

    // TRUE when the dialog ends with the calibration's result 1.
    BOOL DoModal() override;
    int GetStep() const { return m_step; }
    AutoCalibrate* GetCalibration() const { return m_pCalibration; }
    BOOL UsedPreviousValues() const { return m_bUsedPrevious; }
    // Moves to the step and shows its texts and buttons.
    void ShowStep(int step);

    BOOL m_bTitleSuffix = FALSE;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnCancel() override;
    afx_msg void OnTimer(UINT id);
    afx_msg void OnPaint();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    void OnNext();
    void OnBack();
    void OnExtra();
    void ProductTexts(CString* first, CString* second) const;

    AutoCalibrate* m_pCalibration;
    int m_step = 0;
    BOOL m_bStarted = FALSE;
    DWORD m_startTime = 0;
    BOOL m_bUsedPrevious = FALSE;
    BOOL m_bUpgrade = FALSE;
    int m_endResult = 0;
    DibButton m_help, m_extra, m_back, m_next, m_cancel;
};

// The calibration as the set-up offers it: prepares the calibration, runs the dialog and, when
// the user accepts a measurement, stores it as the record and pause delays and marks the step
// done. Previous values taken in the dialog count as done too. TRUE when done.
BOOL RunRecordDeckCalibration(CWnd* parent = NULL);
