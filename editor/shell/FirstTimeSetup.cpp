/*
 * Leads the user through the set-up steps in the order of the Step enumeration. Run passes over
 * steps that are done or cannot run, asks about each remaining one and hands an accepted one to
 * RunStep. Progress lives in stored flags rather than in the object, so IsStepDone and IsDone are
 * static and can be asked without starting a sequence.
 */
#include "shell/FirstTimeSetup.h"

#include "capture/AutoCalDlg.h"
#include "capture/HardwareManager.h"
#include "capture/SetupVideoStream.h"
#include "output/EzSourceWizard.h"
#include "output/VaZazivDlg.h"
#include "shell/MessageBoxes.h"
#include "shell/MessageLog.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"

BOOL FirstTimeSetup::IsStepDone(Step step) {
    switch (step) {
    case stepBoxPort:
        return GetMixerSetupDone();
    case stepStream: {
        Settings* settings = GetSettings();
        // Without settings the stream counts as not done.
        return settings && settings->GetSetupVideoStream();
    }
    case stepSourceDeck:
        return GetSourceDeckSetupDone();
    case stepRecordDeck:
        return GetRecordDeckSetupDone();
    case stepCalibration:
        return GetAutoCalibrationDone();
    default:
        return TRUE;
    }
}

BOOL FirstTimeSetup::IsDone() {
    for (int step = 0; step < stepCount; ++step)
        if (!IsStepDone(static_cast<Step>(step)))
            return FALSE;
    return TRUE;
}

BOOL FirstTimeSetup::CanRun(Step step) const {
    if (step != stepRecordDeck)
        return TRUE;
    // The record deck's wizard is a command of the editor; asked whether anyone handles it.
    AFX_CMDHANDLERINFO info = {NULL, NULL};
    // Given a handler info structure, OnCmdMsg only reports whether a handler exists and does not
    // run the command. The null test also protects RunStep, which uses m_pFrame unchecked.
    return m_pFrame && m_pFrame->OnCmdMsg(idRecordDeckWizard, CN_COMMAND, NULL, &info);
}

void FirstTimeSetup::RunStep(Step step) {
    switch (step) {
    case stepBoxPort: {
        VaZazivDlg dialog(m_pParent);
        // Leaving the dialog any other way keeps the flag as it was, so the step is offered again.
        if (dialog.DoModal() == IDOK)
            SetMixerSetupDone(TRUE);
        break;
    }
    case stepStream:
        SetupVideoStream();
        break;
    case stepSourceDeck: {
        EzSourceWizard wizard(m_pParent);
        // A property sheet in wizard mode answers ID_WIZFINISH, not IDOK, when the user finishes
        // it.
        if (wizard.DoModal() == ID_WIZFINISH)
            SetSourceDeckSetupDone(TRUE);
        break;
    }
    case stepRecordDeck:
        // SendMessage returns only after the command is handled, so the next offer waits for it;
        // PostMessage would let the two overlap.
        m_pFrame->SendMessage(WM_COMMAND, idRecordDeckWizard);
        break;
    case stepCalibration:
        RunRecordDeckCalibration(m_pParent);
        break;
    default:
        break;
    }
}

BOOL FirstTimeSetup::Run() {
    for (int i = 0; i < stepCount; ++i) {
        const Step step = static_cast<Step>(i);
        if (IsStepDone(step) || !CanRun(step))
            continue;
        const int answer = ShowMessageBoxId(OfferTextId(step), MB_YESNOCANCEL | MB_ICONQUESTION, m_pParent);
        if (answer == IDCANCEL) {
            LogMessage("FirstTimeSetup: put off at step %d\n", i);
            return FALSE;
        }
        // No simply moves on to the next step. The final TRUE therefore means that the user
        // reached the end, not that each step is done.
        if (answer == IDYES)
            RunStep(step);
    }
    return TRUE;
}
