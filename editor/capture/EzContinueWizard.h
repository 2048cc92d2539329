// The one-page continue wizard: a pause in a set-up, ended by going on or by Cancel.
#pragma once
#include "shell/PropertySheets.h"

class EzSetupContinuePg : public TPropertyPage {
    DECLARE_DYNCREATE(EzSetupContinuePg)
public:
    enum { IDD = 1396 };
    EzSetupContinuePg() : TPropertyPage(IDD) {}
};

class EzContinueWizard : public TWizard {
    DECLARE_DYNCREATE(EzContinueWizard)
public:
    enum { kTitle = 50795 };
    EzContinueWizard();
    BOOL OnInitDialog() override;

    EzSetupContinuePg page;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

// Runs the continue wizard; TRUE unless it ends with Cancel.
BOOL ShowEzContinueWizard();
