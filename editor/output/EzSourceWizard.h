// The source-deck wizard: the connection diagram, the kind of deck, the search of the serial ports
// for the cable, then the kind's own step (a LANC test, the Panasonic device type or the infrared
// remote file) and the end, which opens the source deck with the new settings. Each page writes
// its settings when it is left, so Cancel keeps what the pages before it wrote.
#pragma once
#include <afxwin.h>

#include "shell/DibButton.h"
#include "shell/PropertySheets.h"

class EzSetupSourcePg0 : public TPropertyPage {
public:
    enum { IDD = 1101, idDiagram = 1899, kDiagramTitle = 50746 };
    EzSetupSourcePg0() : TPropertyPage(IDD) {}
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    DibButton m_diagram;
};

class EzSetupSourcePg1 : public TPropertyPage {
public:
    enum { IDD = 1006, idLanc = 1832, idPan5 = 1833, idInfrared = 1834 };
    EzSetupSourcePg1() : TPropertyPage(IDD) {}
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;

    int chosenType = 1;
};

class EzSetupSourcePg2 : public TPropertyPage {
public:
    enum { IDD = 1100, timerSearch = 1228, idStatus = 1835, idFirstLabel = 1229 };
    enum { kSearching = 50762, kSearched = 50763, kProbing = 50366, kNoCable = 50665, kNoDeck = 50664 };
    EzSetupSourcePg2();
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    int CheckBeforeNext() override;
    // Probes the ports in turn until one answers 3 or 4; the later ones get 0 untried.
    void Search();
    // The driver's protocol for the settings' source deck type: LANC 2, Panasonic 5-pin 3, else 1.
    static int ProtocolForDeckType(int deckType);

    int searchTimer = 0;
    int portResults[4] = {};
    int foundPort = -1;
    int lastOutcome = 0;
    int cableType;

protected:
    int DetectPort(int port);
    afx_msg void OnTimer(UINT id);
    DECLARE_MESSAGE_MAP()
};

class EzSetupSourcePg3a : public TPropertyPage {
public:
    enum { IDD = 1108, timerTest = 1228, idText = 1867, kTested = 50764 };
    EzSetupSourcePg3a() : TPropertyPage(IDD) {}
    BOOL OnSetActive() override;
    // Video sync on, LANC special 1 and stop to the source deck, 300 ms, video sync off.
    void RunTest();

protected:
    afx_msg void OnTimer(UINT id);
    DECLARE_MESSAGE_MAP()
};

class EzSetupSourcePg3b : public TPropertyPage {
public:
    enum { IDD = 1109, idCamcorder = 1927, idVcr = 1928, idEditingVcr = 1931 };
    EzSetupSourcePg3b() : TPropertyPage(IDD) {}
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
};

class EzSetupSourcePg3c : public TPropertyPage {
public:
    enum { IDD = 1107, idList = 1925 };
    EzSetupSourcePg3c() : TPropertyPage(IDD) {}
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;

    CString remoteFile;
    int selection = -1;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

class EzSetupSourcePg4 : public TPropertyPage {
public:
    enum { IDD = 1110 };
    EzSetupSourcePg4() : TPropertyPage(IDD) {}
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    // The last page: Finish ends the wizard.
    BOOL OnWizardFinish() override { return TRUE; }
};

class EzSourceWizard : public TWizard {
public:
    enum { kTitle = 50794 };
    enum { pageSearch = 2, pageLanc = 3, pagePan5 = 4, pageRemote = 5, pageEnd = 6 };
    explicit EzSourceWizard(CWnd* parent = NULL);

    int DoModal() override;

    int typePage = 0;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL Next();
    BOOL Back();
};
