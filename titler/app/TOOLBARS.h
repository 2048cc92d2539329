// TOOLBARS: the toolbars part of the settings kept in the registry (K class 'tool'): tool tips,
// whether the settings are stored at exit, the screen size and canvas resolution they were
// stored with, and whether undo is on (never stored).
#pragma once
#include "lang/KOBJ.h"

class TOOLBARS : public KOBJ {
    DECLARE_SERIAL(TOOLBARS)
    DECLARE_KCLASS(TOOLBARS)
public:
    // All fields zero (the empty part of a settings object).
    TOOLBARS();
    TOOLBARS(const TOOLBARS& other);

    ACTION* MakeAction() override;
    KOBJ* Dup() const override { return new TOOLBARS(*this); }
    void TakeContents(KOBJ* source) override;

    int32_t m_tooltips = 0;
    int32_t m_saveSettingsOnExit = 0;
    // 0: not known.
    int32_t m_cxscreen = 0;
    int32_t m_cyscreen = 0;
    double m_resolution = 0;
    int32_t m_undoEnabled = 0;

protected:
    BOOL IsEqualData(const KOBJ& other) const override;
};

TOOLBARS* cmd_toolbars(int tooltips, int save_settings_on_exit, int cxscreen, int cyscreen, double resolution,
                       int undo_enabled);
