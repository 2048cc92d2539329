// The deck-control cable's set-up: which kind of cable and on which serial port, with a search of
// the ports for the cable (DetectVornicDlg) and the printer ports' search for the box
// (DetectKavloMixerDlg).
#pragma once
#include <afxwin.h>

#include <functional>

#include "shell/DibButton.h"
#include "shell/TDialog.h"

class VornicDlg : public TDialog {
public:
    enum { IDD = 837, idCom1 = 1320, idDetect = 1324, idCableType = 1325, idHelp = 1727 };
    explicit VornicDlg(CWnd* parent = NULL);

    // The combo entry that shows a cable type, and the cable type an entry stands for: 0, 2 and 3
    // are themselves, everything else is the plain cable 1.
    static int EntryForCableType(int cableType);
    static int CableTypeForEntry(int entry);
    // Whether the serial port can be opened now (opened and closed at once).
    static BOOL IsPortFree(int port);

    int m_cableType = 1;
    int m_port = -1;
    BOOL m_bDecksClosed = FALSE;
    BOOL m_bDetected = FALSE;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void Detect();

    DibButton m_help, m_detect, m_cancel, m_ok;
};

// Probes the four serial ports in turn until one answers 3 or 4 (the cable, with or without its
// deck), which is returned (-1 when none); the ports after it get 0 without a probe.
int SearchCablePorts(int results[4], const std::function<int(int port)>& probe);

// Looks for the cable on COM1 to COM4, 100 ms after it opens, and shows each port's answer.
class DetectVornicDlg : public TDialog {
public:
    enum { IDD = 817, timerDetect = 1228, idFirstIndicator = 1229 };
    explicit DetectVornicDlg(CWnd* parent = NULL);

    int GetDetectedPort() const { return m_detectedPort; }
    // The driver's protocol for a source deck type: Panasonic 5-pin 3, infrared 1, LANC 2.
    static int ProtocolForDeckType(int deckType);
    // The text of a port's answer; the flag is set for the answers that name a deck's trouble.
    static UINT TextForResult(int result, int protocol, BOOL* flag);
    // Probes the ports in turn until one answers 3 or 4; the later ones get 0 untried.
    void DetectPorts();

    int m_results[4] = {};
    int m_detectedPort = -1;
    BOOL m_bFlag = FALSE;
    int m_cableType;

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnTimer(UINT id);
    DECLARE_MESSAGE_MAP()
    int ProbePort(int port);
};

// Looks for the box on LPT1 to LPT4, 100 ms after it opens.
class DetectKavloMixerDlg : public TDialog {
public:
    enum { IDD = 818, timerDetect = 1228 };
    enum { resultFound = 5100, resultNoAnswer = 5101, resultNoPort = 5107 };
    explicit DetectKavloMixerDlg(CWnd* parent = NULL);

    // The first port whose box answered, or -1.
    int GetFoundPort() const;
    void DetectPorts();

    int m_results[4] = {};

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnTimer(UINT id);
    DECLARE_MESSAGE_MAP()
};
