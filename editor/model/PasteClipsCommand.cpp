/*
 * Fills the insert command with movie clips from the clipboard, then lets the base class insert
 * them.
 */
#include "model/PasteClipsCommand.h"

#include <afxole.h>

#include "content/Library.h"
#include "model/Movie.h"
#include "shell/MessageLog.h"

IMPLEMENT_SERIAL(PasteClipsCommand, InsertClipsCommand, VERSIONABLE_SCHEMA | 1)

void PasteClipsCommand::Do(CArchive& ar) {
    SaveState();
    COleDataObject data;
    if (!data.AttachClipboard()) {
        LogMessage("PasteClipsCommand: can't AttachClipboard\n");
    } else {
        // The attachment served only as a test and ends before the list is read.
        data.Release();
        // Another program's payload: it is taken only when it reads whole.
        RefPtr<ClipList> pasted(new ClipList);
        if (pasted->PasteFromClipboard(Movie::GetClipboardFormat()))
            TakeClips(*pasted);
    }
    // Reached on every path, including a failed paste.
    InsertClipsCommand::Do(ar);
}
