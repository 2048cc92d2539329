// The source-deck panel: the deck's transport buttons, its position, the timecode indicator and the
// turning reels, over the part of its host's background it covers. The frame grabber tool and the
// make-tape panel embed it. Every deck call goes through the hardware connection manager.
//
// Its controls are where the screen layout puts them; the layout's places are in the host's terms,
// so the panel's window covers their bounds (LayoutBounds) and the host decides where that goes.
#pragma once
#include <afxwin.h>

#include "model/Dib.h"
#include "output/DeckPanel.h"

class SmallCamcorder : public DeckPanel {
    DECLARE_DYNAMIC(SmallCamcorder)
public:
    enum { IDD = 1072, kFirstButton = 1277, kButtonCount = 8, kReelImages = 30 };
    enum { kPositionLimit = 252000 };

    // Creates the modeless window.
    explicit SmallCamcorder(CWnd* parent);
    ~SmallCamcorder() override;

    // The bounds of the panel's layout places, in the layout's terms.
    static CRect LayoutBounds();
    // Takes the part of the host's picture behind the panel as its background.
    void PlaceOverParent(const Dib& parentImage);

    // The buttons' commands: 1, 3, 4, 2, 5, 16, 14, 21.
    void OnStop() { SendSourceCommand(1); }
    void OnPause() { SendSourceCommand(3); }
    void OnRewind() { SendSourceCommand(4); }
    void OnPlay() { SendSourceCommand(2); }
    void OnFastForward() { SendSourceCommand(5); }
    void OnCommand16() { SendSourceCommand(16); }
    void OnCommand14() { SendSourceCommand(14); }
    void OnCommand21() { SendSourceCommand(21); }
    void SendSourceCommand(int command);

    // What a poll does: the state to the buttons, the position, the indicator and the reels.
    void Poll();
    // Reel images per tick for a state (0 for states that do not move the tape).
    static double ReelSpeed(int state);
    void AdvanceReels(double speed);
    // The position as the panel shows it: empty far out or for no position.
    static CString PositionText(int position);

    int GetShownState() const { return m_shownState; }
    double GetReelPhase() const { return m_reelPhase; }
    int GetReelFrame() const { return m_reelFrame; }
    const CString& GetPositionText() const { return m_positionText; }
    BOOL IsTimecodeShown() const { return m_timecodeShown; }
    DibButton& GetButton(UINT id) { return m_buttons[id - kFirstButton]; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnPoll() override { Poll(); }
    afx_msg void OnPaint();
    afx_msg void OnButton(UINT id);
    DECLARE_MESSAGE_MAP()

    void UpdateButtons();
    void DrawPosition(CDC* dc, int position);
    void DrawIndicator(CDC* dc, BOOL timecode);

    DibButton m_buttons[kButtonCount];
    Dib m_reels[kReelImages];
    BOOL m_reelsLoaded = FALSE;
    int m_reelFrame = -1;
    double m_reelPhase = 0.0;
    int m_shownState = 0;
    CString m_positionText;
    BOOL m_timecodeShown = FALSE;
    Dib m_background;
};
