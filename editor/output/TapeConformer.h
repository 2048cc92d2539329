// The make-tape panel (template 814): the source-deck and record-deck panels, the list that is
// recorded (a copy of the movie laid out for making), the CD sound rendered first when a clip needs
// it, and a tape maker driven by make, pause and stop with its progress shown over the player.
#pragma once
#include <memory>

#include "output/Conformer.h"

class SmallCamcorder;
class SmallVcr;
class TapeMaker;

class TapeConformer : public Conformer {
public:
    enum { IDD = 814, kTimerId = 3040 };

    TapeConformer();
    ~TapeConformer() override;

    BOOL Create(UINT templateId, CWnd* parent) override;
    void Activate(bool show) override;
    void OnMake() override;
    void OnPause() override;
    void OnCancel() override;

    // Record-deck commands of the run, through the record panel, which shows them; the run's worker
    // calls them, and the commands go out at once on its thread.
    virtual void RecordDeckCommand(int command);
    void PrepareRecordCommand(int command);
    void EnableSourcePanel(BOOL enable);
    TapeMaker* GetTapeMaker() const { return m_pTapeMaker.get(); }
    SmallCamcorder* GetSourcePanel() const { return m_pSourcePanel.get(); }
    SmallVcr* GetRecordPanel() const { return m_pRecordPanel.get(); }
    // One tick of the progress timer.
    void OnTimer(UINT_PTR id);
    void StartMaking(BOOL resume);
    void StopMaking();
    void UpdateProgress();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    std::unique_ptr<TapeMaker> m_pTapeMaker;
    std::unique_ptr<SmallCamcorder> m_pSourcePanel;
    std::unique_ptr<SmallVcr> m_pRecordPanel;
    UINT_PTR m_timer = 0;
    // The player's status line says the last run completed; it goes when the panel does.
    BOOL m_bCompletedShown = FALSE;
};

// The make-movie window's tape panel; null when there is none.
TapeConformer* GetTapeConformer();
