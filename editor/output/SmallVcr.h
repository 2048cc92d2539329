// The record-deck panel: the record deck's transport buttons over the part of its host's picture
// it covers, with the panel's name. The make-tape panel embeds it and sends the tape maker's record
// commands through it, from the tape maker's worker too.
#pragma once
#include <afxwin.h>

#include "model/DibSection.h"
#include "output/DeckPanel.h"

class SmallVcr : public DeckPanel {
    DECLARE_DYNAMIC(SmallVcr)
public:
    enum { IDD = 1073, kButtonCount = 7 };

    explicit SmallVcr(CWnd* parent);
    ~SmallVcr() override;

    // The bounds of the panel's layout places, in the layout's terms.
    static CRect LayoutBounds();
    // Takes the part of the host's picture behind the panel as its background and writes the
    // panel's name into it.
    void PlaceOverParent(const Dib& parentImage);

    void OnStop() { SendCommand(1); }
    void OnPause() { SendCommand(3); }
    void OnRewind() { SendCommand(4); }
    void OnPlay() { SendCommand(2); }
    void OnFastForward() { SendCommand(5); }
    void OnRecord() { SendCommand(22); }
    void OnCommand24();
    // Sends a record-deck command and shows it. From another thread (the tape maker's worker, whose
    // commands are timed to a frame) the command goes out at once, and the panel shows it when its
    // own thread comes to it.
    void SendCommand(int command);
    // Keeps a command in the deck for its next send; from another thread likewise.
    void PrepareCommand(int command);
    // Polls as the timer does; the state, 0 when none could be read.
    int RefreshState();

    int GetShownState() const { return m_shownState; }
    DibButton& GetButton(UINT id);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnPoll() override { RefreshState(); }
    afx_msg void OnPaint();
    afx_msg void OnButton(UINT id);
    // A command sent from another thread (0: a command prepared), shown on this one.
    afx_msg LRESULT OnShowCommand(WPARAM command, LPARAM);
    DECLARE_MESSAGE_MAP()

    BOOL IsOtherThread() const;

    void UpdateButtons();
    void ShowStateOf(class Deck* deck);

    DibButton m_buttons[kButtonCount];
    int m_shownState = 0;
    DibSection m_background;
};
