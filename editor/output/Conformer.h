// A make-movie panel of the make-movie window: the tape panel or the file panel. The base knows
// whether it is shown and in which state its run is (2 ready to make, 0 making); making, pausing
// and cancelling belong to the two kinds. Until tape and file output join, the kinds count the
// requests.
#pragma once
#include <afxwin.h>

class Conformer : public CWnd {
public:
    enum { stateMaking = 0, stateReady = 2 };

    Conformer() = default;
    ~Conformer() override;

    // The panel's window from its template, a hidden child of the parent over its client area.
    virtual BOOL Create(UINT templateId, CWnd* parent);
    UINT GetTemplateId() const { return m_nTemplateId; }
    // Shows or hides the panel; a shown panel points the player at the movie.
    void Activate(bool active);
    bool IsActivated() const { return m_bActive; }

    virtual void OnMake() {}
    virtual void OnPause() {}
    virtual void OnCancel() {}
    // Make while ready; pause (and cancel) while making.
    void UpdateMake(CCmdUI* ui) { ui->Enable(m_nState == stateReady); }
    void UpdatePause(CCmdUI* ui) { ui->Enable(m_nState == stateMaking); }
    int GetState() const { return m_nState; }
    void SetState(int state) { m_nState = state; }

    int m_nMakes = 0;
    int m_nPauses = 0;
    int m_nCancels = 0;

protected:
    UINT m_nTemplateId = 0;
    int m_nState = stateReady;
    bool m_bActive = false;
};
