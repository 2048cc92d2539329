/*
 * Moves checkpoints, whose files hold a serialized command followed by the state needed to undo
 * it, between an undo and a redo list. Undo pops the newest, lets its command restore from the
 * rest of the file, and pushes it on the redo list. Redo runs the command again, which writes
 * fresh state, and records the checkpoint anew. The byte totals follow pushes and pops, so a
 * checkpoint must not change size while it is on a list.
 */
#include "model/Undoer.h"

#include <memory>
#include <vector>

#include "model/Command.h"
#include "shell/StringUtil.h"
#include "shell/ZandorApp.h"
#include "views/TopBar.h"

IMPLEMENT_DYNCREATE(Undoer, CCmdTarget)

BEGIN_MESSAGE_MAP(Undoer, CCmdTarget)
    ON_COMMAND(ID_EDIT_UNDO, OnEditUndo)
    ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO, OnUpdateEditUndo)
    ON_COMMAND(ID_EDIT_REDO, OnEditRedo)
    ON_UPDATE_COMMAND_UI(ID_EDIT_REDO, OnUpdateEditRedo)
END_MESSAGE_MAP()

namespace {

void RefreshButtons() {
    if (TopBar* bar = GetTopBar())
        bar->UpdateUndoButtons();
}

// ReadObject creates the class that was archived, so the caller gets the derived command and owns
// it. An object that is not a Command raises an archive exception.
std::unique_ptr<Command> ReadCommand(CArchive& ar) {
    return std::unique_ptr<Command>(static_cast<Command*>(ar.ReadObject(RUNTIME_CLASS(Command))));
}

}  // namespace

// The tens are the lists' allocation block size, not a limit on the number of steps.
Undoer::Undoer() : m_undo(10), m_redo(10), m_undoBytes(0), m_redoBytes(0) {}

Undoer::~Undoer() {
    ClearUndo();
    ClearRedo();
}

Undoer* Undoer::Get() {
    ZandorApp* app = GetApp();
    return app ? app->m_pUndoer : NULL;
}

void Undoer::PushUndo(Checkpoint* checkpoint) {
    // The list takes a non-const reference, so it needs a named RefPtr rather than a temporary.
    RefPtr<Checkpoint> ref(checkpoint);
    m_undo.AddHead(ref);
    m_undoBytes += checkpoint->GetSize();
}

void Undoer::PushRedo(Checkpoint* checkpoint) {
    RefPtr<Checkpoint> ref(checkpoint);
    m_redo.AddHead(ref);
    m_redoBytes += checkpoint->GetSize();
}

Checkpoint* Undoer::PeekUndo() const { return m_undo.IsEmpty() ? NULL : static_cast<Checkpoint*>(m_undo.GetHead()); }

Checkpoint* Undoer::PeekRedo() const { return m_redo.IsEmpty() ? NULL : static_cast<Checkpoint*>(m_redo.GetHead()); }

RefPtr<Checkpoint> Undoer::PopUndo() {
    if (m_undo.IsEmpty())
        return RefPtr<Checkpoint>();
    RefPtr<Checkpoint> head = m_undo.RemoveHead();
    m_undoBytes -= head->GetSize();
    return head;
}

RefPtr<Checkpoint> Undoer::PopRedo() {
    if (m_redo.IsEmpty())
        return RefPtr<Checkpoint>();
    RefPtr<Checkpoint> head = m_redo.RemoveHead();
    m_redoBytes -= head->GetSize();
    return head;
}

void Undoer::DropOldestUndo() {
    if (m_undo.IsEmpty())
        return;
    RefPtr<Checkpoint> tail = m_undo.RemoveTail();
    m_undoBytes -= tail->GetSize();
}

void Undoer::ClearUndo() {
    m_undo.RemoveAll();
    m_undoBytes = 0;
}

void Undoer::ClearRedo() {
    m_redo.RemoveAll();
    m_redoBytes = 0;
}

// Leaves the redo list alone, which lets Redo come through here while further steps still wait to
// be redone.
void Undoer::Record(Checkpoint* checkpoint) {
    RefPtr<Checkpoint> keep(checkpoint);
    // After a merge the checkpoint already carries the older step's state, so the older one can
    // go. Its size leaves the total before PushUndo adds the merged size.
    if (Merge(PeekUndo(), checkpoint))
        PopUndo();
    PushUndo(checkpoint);
    // The newest step stays even when it alone is over the limit, so a large New or Open can
    // still be undone; older steps go first.
    while (m_undoBytes > kUndoLimit && m_undo.GetCount() > 1)
        DropOldestUndo();
}

BOOL Undoer::Merge(Checkpoint* older, Checkpoint* newer) {
    if (!older || !newer)
        return FALSE;
    XMemFile* olderFile = older->GetFile();
    CArchive olderAr(olderFile, CArchive::load, 4096);
    std::unique_ptr<Command> olderCommand = ReadCommand(olderAr);
    if (!olderCommand || !olderCommand->CanMerge())
        return FALSE;
    XMemFile* newerFile = newer->GetFile();
    CArchive newerAr(newerFile, CArchive::load, 4096);
    std::unique_ptr<Command> newerCommand = ReadCommand(newerAr);
    if (!newerCommand || newerCommand->GetRuntimeClass() != olderCommand->GetRuntimeClass() ||
        !newerCommand->CanMergeWith(olderCommand.get()))
        return FALSE;
    // Closing a loading archive moves the file back over bytes it buffered but did not hand out.
    // Only then does the position mark the end of the command and the start of the undo state.
    olderAr.Close();
    DWORD from = olderFile->GetPosition();
    std::vector<BYTE> state(olderFile->GetLength() - from);
    if (!state.empty())
        olderFile->Read(state.data(), static_cast<UINT>(state.size()));
    newerAr.Close();
    // Cuts off the newer step's own state and keeps its command. If one step took a value from 1
    // to 2 and the next from 2 to 3, the result redoes to 3 and undoes to 1.
    newerFile->SetLength(newerFile->GetPosition());
    newerFile->SeekToEnd();
    if (!state.empty())
        newerFile->Write(state.data(), static_cast<UINT>(state.size()));
    newerFile->FreeExtra();
    return TRUE;
}

void Undoer::Undo() {
    RefPtr<Checkpoint> checkpoint = PopUndo();
    if (!checkpoint)
        return;
    std::unique_ptr<Command> command;
    {
        CArchive ar(checkpoint->GetFile(), CArchive::load, 4096);
        command = ReadCommand(ar);
        // The same archive goes on to the command, because its undo state follows directly after
        // the object just read.
        if (command)
            command->Undo(ar);
        ar.Close();
    }
    PushRedo(checkpoint);
    RefreshButtons();
}

void Undoer::Redo() {
    RefPtr<Checkpoint> checkpoint = PopRedo();
    if (!checkpoint)
        return;
    std::unique_ptr<Command> command;
    {
        CArchive ar(checkpoint->GetFile(), CArchive::load, 4096);
        command = ReadCommand(ar);
        ar.Close();
    }
    if (!command)
        return;
    XMemFile* file = checkpoint->GetFile();
    // The old undo state is dropped and the file rebuilt, since running the command again saves
    // the state as it is now.
    file->SetLength(0);
    DWORD objectEnd = 0;
    {
        CArchive ar(file, CArchive::store, 4096);
        ar.WriteObject(command.get());
        // Without the flush the object could still sit in the archive's buffer, objectEnd would be
        // too low, and the length test below would take the command itself for undo state.
        ar.Flush();
        objectEnd = file->GetPosition();
        command->Redo(ar);
        ar.Close();
    }
    file->FreeExtra();
    // A redo that now changes nothing leaves no step behind to undo.
    if (file->GetLength() > objectEnd)
        Record(checkpoint);
    RefreshButtons();
}

void Undoer::OnEditUndo() { Undo(); }

void Undoer::OnEditRedo() { Redo(); }

void Undoer::OnUpdateEditUndo(CCmdUI* pCmdUI) {
    if (Checkpoint* checkpoint = PeekUndo()) {
        pCmdUI->Enable(TRUE);
        // The tab sets the shortcut apart from the label in the menu.
        pCmdUI->SetText(LoadResString(50208) + " " + checkpoint->GetCommandName() + "\tCtrl+Z");
    } else {
        pCmdUI->Enable(FALSE);
        pCmdUI->SetText(LoadResString(50348) + "\tCtrl+Z");
    }
}

void Undoer::OnUpdateEditRedo(CCmdUI* pCmdUI) {
    if (Checkpoint* checkpoint = PeekRedo()) {
        pCmdUI->Enable(TRUE);
        pCmdUI->SetText(LoadResString(50210) + " " + checkpoint->GetCommandName() + "\tCtrl+Y");
    } else {
        pCmdUI->Enable(FALSE);
        pCmdUI->SetText(LoadResString(50349) + "\tCtrl+Y");
    }
}
