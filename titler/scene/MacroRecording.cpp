/*
 * Answers whether commands may be recorded now, from one hold-back flag combined with the recorder
 * switch and the frame's state.
 */
#include "scene/MacroRecording.h"

#include "lang/KCOMMAND.h"
#include "lang/KEDIT_DOC.h"
#include "lang/KFRAME.h"
#include "lang/KRegistry.h"

namespace {
BOOL g_suspended = FALSE;
}  // namespace

KEDIT_DOC* GetMacroEditDoc() { return get_macro_doc(2); }

BOOL IsRecordingSuspended() { return g_suspended; }

// Handing back the old value lets holds nest: an inner caller that restores TRUE leaves the outer
// hold in force.
BOOL SuspendRecording(BOOL value) {
    const BOOL before = g_suspended;
    g_suspended = value;
    return before;
}

BOOL IsRecording() { return macro_recorder_on() && !g_suspended && kframe_kind() == 0; }

BOOL CanRecordNow() {
    return !g_suspended && kframe_kind() == 0 && kframe_current()->m_currentAction == nullptr;
}

KCOMMAND* FindCommandByName(const char* name) { return name ? find_command(name) : nullptr; }
