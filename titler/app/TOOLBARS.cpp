/*
 * Holds six user-interface settings as a K object that can be copied, compared and written back as
 * a command. MakeAction turns the fields into arguments for cmd_toolbars, which builds an equal
 * object from them. A new setting has to be added to TakeContents, IsEqualData, MakeAction and
 * cmd_toolbars alike, or it is lost on one of these ways.
 */
#include "app/TOOLBARS.h"

#include "lang/KPlayer.h"
#include "lang/KVAL.h"

IMPLEMENT_SERIAL(TOOLBARS, KOBJ, 1)
IMPLEMENT_KCLASS(TOOLBARS, "tool")

TOOLBARS::TOOLBARS() : KOBJ(KCLASS_RECORD(TOOLBARS)) {}

TOOLBARS::TOOLBARS(const TOOLBARS& other) : KOBJ(KCLASS_RECORD(TOOLBARS)) {
    TakeContents(const_cast<TOOLBARS*>(&other));
}

// The cast is unchecked, so the source must be a TOOLBARS.
void TOOLBARS::TakeContents(KOBJ* source) {
    const auto& o = *static_cast<TOOLBARS*>(source);
    m_tooltips = o.m_tooltips;
    m_saveSettingsOnExit = o.m_saveSettingsOnExit;
    m_cxscreen = o.m_cxscreen;
    m_cyscreen = o.m_cyscreen;
    m_resolution = o.m_resolution;
    m_undoEnabled = o.m_undoEnabled;
}

BOOL TOOLBARS::IsEqualData(const KOBJ& other) const {
    const auto& o = static_cast<const TOOLBARS&>(other);
    return KOBJ::IsEqualData(other) && m_tooltips == o.m_tooltips && m_saveSettingsOnExit == o.m_saveSettingsOnExit &&
           m_cxscreen == o.m_cxscreen && m_cyscreen == o.m_cyscreen && m_resolution == o.m_resolution &&
           m_undoEnabled == o.m_undoEnabled;
}

ACTION* TOOLBARS::MakeAction() {
    // The slots follow the parameter order of cmd_toolbars; the resolution, in slot 4, is the only
    // double.
    KVAL a[6];
    kval_set_int(m_tooltips, &a[0]);
    kval_set_int(m_saveSettingsOnExit, &a[1]);
    kval_set_int(m_cxscreen, &a[2]);
    kval_set_int(m_cyscreen, &a[3]);
    kval_set_double(m_resolution, &a[4]);
    kval_set_int(m_undoEnabled, &a[5]);
    return make_action(reinterpret_cast<const void*>(&cmd_toolbars), a, 6);
}

TOOLBARS* cmd_toolbars(int tooltips, int save_settings_on_exit, int cxscreen, int cyscreen, double resolution,
                       int undo_enabled) {
    auto* t = new TOOLBARS;
    t->m_tooltips = tooltips;
    t->m_saveSettingsOnExit = save_settings_on_exit;
    t->m_cxscreen = cxscreen;
    t->m_cyscreen = cyscreen;
    t->m_resolution = resolution;
    t->m_undoEnabled = undo_enabled;
    return t;
}
