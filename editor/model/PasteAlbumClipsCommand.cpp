/*
 * Fills the insert command with library clips from the clipboard, then lets the base class insert
 * them.
 */
#include "model/PasteAlbumClipsCommand.h"

#include <afxole.h>

#include "content/Library.h"
#include "model/Movie.h"
#include "shell/MessageLog.h"

IMPLEMENT_SERIAL(PasteAlbumClipsCommand, InsertClipsCommand, VERSIONABLE_SCHEMA | 1)

void PasteAlbumClipsCommand::Do(CArchive& ar) {
    SaveState();
    COleDataObject data;
    // Only tests that the clipboard can be reached; PasteFromClipboard is not given this object.
    if (!data.AttachClipboard()) {
        LogMessage("PasteAlbumClipsCommand: can't AttachClipboard\n");
    } else {
        data.Release();
        // Another program's payload: it is taken only when it reads whole.
        RefPtr<ClipList> pasted(new ClipList);
        if (pasted->PasteFromClipboard(GetLibraryClipboardFormat()))
            TakeClips(*pasted);
    }
    // Runs even when nothing was taken.
    InsertClipsCommand::Do(ar);
}
