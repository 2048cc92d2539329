/*
 * Runs an editing command and turns it into one undo step. Execute writes the command object, then
 * whatever Do archives, into a new checkpoint, and offers that to the undoer only if Do wrote
 * something. The base Do and Undo are empty.
 */
#include "model/Command.h"

#include "model/Checkpoint.h"
#include "model/Undoer.h"
#include "shell/MessageLog.h"
#include "shell/StringUtil.h"
#include "shell/ZandorApp.h"
#include "views/TopBar.h"

IMPLEMENT_SERIAL(Command, CObject, VERSIONABLE_SCHEMA | 1)

void Command::Serialize(CArchive& ar) { CObject::Serialize(ar); }

void Command::Do(CArchive&) {}

void Command::Undo(CArchive&) {}

CString Command::MakeDefaultName(const char* className) {
    CString name(className);
    int at = name.Find("Command");
    if (at >= 0)
        name = name.Left(at);
    CString out;
    for (int i = 0; i < name.GetLength(); i++) {
        char c = name[i];
        if (i > 0 && c >= 'A' && c <= 'Z')
            out += ' ';
        out += c;
    }
    return out;
}

CString Command::GetName() {
    UINT id = GetNameId();
    if (id != 0)
        return LoadResString(id);
    CString name = MakeDefaultName(GetRuntimeClass()->m_lpszClassName);
    LogMessage("%s: using default name\n", (LPCTSTR)name);
    return name;
}

BOOL Command::Execute(BOOL record) {
    // Ends an edit in progress in a control: the focused window may keep the focus.
    BOOL keepFocus = FALSE;
    if (HWND focus = ::GetFocus()) {
        // The call returns only after the window has handled the message, so the pointer to a
        // local stays valid; a non-zero result also keeps the focus.
        if (::SendMessage(focus, 3046, reinterpret_cast<WPARAM>(&keepFocus), 0))
            keepFocus = TRUE;
    }
    if (!keepFocus) {
        if (ZandorApp* app = GetApp())
            app->SetFocusToView();
    }

    RefPtr<Checkpoint> checkpoint(new Checkpoint);
    DWORD objectEnd = 0;
    {
        CArchive ar(checkpoint->GetFile(), CArchive::store, 4096);
        ar.WriteObject(this);
        // Without the flush the object could still sit in the archive's buffer, and the position
        // would fall short of where Do's state begins.
        ar.Flush();
        objectEnd = checkpoint->GetMemFile()->GetPosition();
        Do(ar);
        ar.Close();
    }
    BOOL recorded = FALSE;
    // A Do that found nothing to change archived no state: recorded, its undo would read past
    // the end of the checkpoint.
    BOOL changed = checkpoint->GetMemFile()->GetLength() > objectEnd;
    if (record && changed) {
        checkpoint->GetMemFile()->FreeExtra();
        if (Undoer* undoer = Undoer::Get()) {
            undoer->Record(checkpoint);
            // Reached only for a recorded change, so a command that did nothing leaves the redo
            // steps alone.
            undoer->ClearRedo();
            recorded = TRUE;
        }
    }
    if (TopBar* bar = GetTopBar())
        bar->UpdateUndoButtons();
    return recorded;
}

void SerializeDword(CArchive& ar, int& value) {
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(value);
    } else {
        // Negative values survive the unsigned trip: -1 is stored as 0xFFFFFFFF and loads as -1.
        DWORD stored = 0;
        ar >> stored;
        value = static_cast<int>(stored);
    }
}
