// The first-time set-up the editor offers at start-up while any of its steps is not done: the
// box's port, the video stream, the source deck, the record deck and the calibration. Each step
// is offered in turn; it may be run, skipped (offered again at the next start) or the whole
// sequence put off. A step that is done sets its "First-Time Setup" flag, so clearing the flags
// brings the sequence back.
#pragma once
#include <afxwin.h>

class FirstTimeSetup {
public:
    enum Step { stepBoxPort, stepStream, stepSourceDeck, stepRecordDeck, stepCalibration, stepCount };
    // The Setup command of the record-deck wizard; without a handler the step is not offered.
    enum { idRecordDeckWizard = 32993 };

    // frame routes the record-deck command; parent owns the dialogs.
    FirstTimeSetup(CWnd* frame, CWnd* parent) : m_pFrame(frame), m_pParent(parent) {}

    static BOOL IsStepDone(Step step);
    // Whether every step is done.
    static BOOL IsDone();
    // Offers each step not done, in order; FALSE when the user put the rest off.
    BOOL Run();

    // The offer's text.
    static UINT OfferTextId(Step step) { return kOfferBase + step; }

protected:
    enum { kOfferBase = 50786 };
    BOOL CanRun(Step step) const;
    void RunStep(Step step);

    CWnd* m_pFrame;
    CWnd* m_pParent;
};
