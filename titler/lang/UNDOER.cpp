/*
 * Keeps the undo history as a stack of serialized steps in two temporary files, used in turn. A
 * command opens a step with BeginCheckpoint, nodes and items are added while it runs, and
 * FinishCheckpoint appends the step to the file in use, or AbandonCheckpoint drops it. Undo reads
 * steps back from the end of the file and applies them; Redo evaluates the command text of an
 * undone step again. Items are accepted only while a step is open, and one undoer serves the whole
 * program.
 */
#include "lang/UNDOER.h"

#include <windows.h>

#include <cstdint>

#include "app/CHANNEL_MANAGER.h"
#include "app/TARSO_APP.h"
#include "app/TARSO_DOC.h"
#include "app/TarsoStatus.h"
#include "lang/ARCHIVE.h"
#include "lang/CHECKPOINT.h"
#include "lang/CHECKPOINT_ITEMS.h"
#include "lang/KError.h"
#include "lang/KPlayer.h"
#include "lang/KRegistry.h"
#include "lang/KStrings.h"
#include "lang/KSystem.h"
#include "lang/KVAL.h"
#include "render/KGEN_DOC.h"
#include "scene/DNODE.h"

IMPLEMENT_DYNCREATE(UNDOER, CObject)

namespace {

int g_frameClosing = 0;

bool IsOpen(const CFile& file) { return file.m_hFile != CFile::hFileNull; }

void Status(UINT id) {
    CString text;
    load_string(text, id);
    // The text goes through "%s" so that a percent sign in it is not read as a format.
    StatusPrintf("%s", static_cast<LPCSTR>(text));
}

void Warn(const CString& text) { message_box(text, MB_OK | MB_ICONEXCLAMATION, 0); }

// A failed read or write of an undo file: the path and what went wrong.
// Through the current document's load or save report; without a current document the default
// text is shown all the same, so that a failed undo file never goes unreported.
void ReportFileError(const CString& path, UINT defaultId, CException* error = nullptr, BOOL saving = TRUE) {
    if (ReportDocException(path, error, saving, defaultId))
        return;
    CString what;
    load_string(what, defaultId);
    CString text;
    text.Format("File '%s': %s", static_cast<LPCSTR>(path), static_cast<LPCSTR>(what));
    Warn(text);
}

// A record that does not read back as it was written.
struct BadRecord {};

}  // namespace

void UNDOER::SetFrameClosing(int state) { g_frameClosing = state; }
int UNDOER::GetFrameClosing() { return g_frameClosing; }

UNDOER::UNDOER()
    : m_enabled(FALSE), m_current(nullptr), m_undoing(FALSE), m_redoing(FALSE),
      m_groupHeadWritten(FALSE) {}

UNDOER::~UNDOER() {
    if (m_enabled) {
        m_enabled = FALSE;
        CloseFiles();
    }
    m_open = nullptr;
    m_pending[0] = nullptr;
    m_pending[1] = nullptr;
}

int UNDOER::OpenFiles() {
    char folder[MAX_PATH + 1] = {};
    DWORD length = GetTempPathA(MAX_PATH, folder);
    // GetTempPathA answers 0 on failure and the size it needs when the buffer is too small, so
    // both ends are checked.
    if (length == 0 || length > MAX_PATH || !folder[0]) {
        CString text;
        load_string(text, 2382);
        Warn(text);
        return 0;
    }
    // Unique names, each file made new by the system: another title designer's history (or a
    // file planted under the old fixed names) is never used.
    for (int i = 0; i < 2; i++) {
        char name[MAX_PATH + 1] = {};
        CString& path = i == 0 ? m_path1 : m_path2;
        if (!GetTempFileNameA(folder, i == 0 ? "vxu" : "vxv", 0, name)) {
            CString text;
            format_string_id(text, 2383, folder);
            Warn(text);
            return 0;
        }
        // The path is stored before the file is opened, so that CloseFiles can remove the file if
        // opening fails. On a return of 0 the first file may still be open; Enable and
        // ResetHistory both call CloseFiles then.
        path = name;
        CFile& file = i == 0 ? m_file1 : m_file2;
        CFileException error;
        if (!file.Open(path, CFile::modeCreate | CFile::modeReadWrite, &error)) {
            if (error.m_cause == CFileException::badPath) {
                CString text;
                format_string_id(text, 2383, static_cast<LPCSTR>(path));
                Warn(text);
            } else {
                ReportFileError(path, 1627, &error, TRUE);
            }
            return 0;
        }
    }
    m_file1.SetLength(0);
    m_file2.SetLength(0);
    m_current = &m_file1;
    m_currentPath = m_path1;
    // Redo entries and names belong to the history that was just replaced, so they go with it.
    m_redoList.clear();
    m_lastName.Empty();
    m_redoLabel.Empty();
    return 1;
}

// Files are closed before they are removed, because Windows does not delete a file this process
// still holds open without delete sharing. Errors are swallowed so that each file gets its turn,
// and emptied paths make a second call harmless, as when the exit handler runs after Disable.
void UNDOER::CloseFiles() {
    for (CFile* file : {&m_file1, &m_file2}) {
        if (!IsOpen(*file))
            continue;
        try {
            file->Close();
        } catch (CException* e) {
            e->Delete();
            file->Abort();
        }
    }
    for (CString* path : {&m_path1, &m_path2}) {
        if (path->IsEmpty())
            continue;
        try {
            CFile::Remove(*path);
        } catch (CException* e) {
            e->Delete();
        }
        path->Empty();
    }
    m_current = nullptr;
    m_currentPath.Empty();
}

// Answers whether undo was on before the call, not whether it is on now: a failure to open the
// files also gives 0.
int UNDOER::Enable() {
    int previous = m_enabled ? 1 : 0;
    if (!m_enabled) {
        if (OpenFiles())
            m_enabled = TRUE;
        else
            CloseFiles();
    }
    return previous;
}

int UNDOER::Disable() {
    int previous = m_enabled ? 1 : 0;
    if (m_enabled) {
        m_enabled = FALSE;
        CloseFiles();
    }
    return previous;
}

// Counts only the file in use; ReadLastCheckpoint changes to the other one when this one runs
// empty.
DWORD UNDOER::GetCurrentLength() const { return m_enabled && m_current ? m_current->GetLength() : 0; }

BOOL UNDOER::CanUndo() const { return !Blocked() && GetCurrentLength() != 0; }

BOOL UNDOER::CanRedo() const { return !Blocked() && !m_redoList.empty(); }

BOOL UNDOER::IsRecording() const { return !Blocked() && m_open.Get() != nullptr; }

// Steps do not nest. A caller that gets 0 has not opened the step and must leave finishing it to
// whoever did; Redo keeps the answer for this reason.
int UNDOER::BeginCheckpoint(int groupCode, int secondCode) {
    if (Blocked() || m_open)
        return 0;
    m_open = new CHECKPOINT;
    m_open->m_group = groupCode;
    m_open->m_second = secondCode;
    return 1;
}

void UNDOER::SetCommandText(const char* text) {
    if (Blocked())
        return;
    if (!m_commandText.IsEmpty())
        debug_printf("UNDOER: No checkpoint for previous command!\n");
    // Text left over from a command that had no checkpoint is reported above and then replaced.
    m_commandText = text ? text : "";
}

void UNDOER::SetCheckpointName(const char* name) {
    if (Blocked())
        return;
    m_checkpointName = name ? name : "";
}

void UNDOER::AddItem(CHECKPOINT_ITEM* item) {
    if (IsRecording() && item)
        m_open->AddItem(item);
}

int UNDOER::MarkModifiedRecorded(const void* document) {
    if (!IsRecording() || !document)
        return 1;
    return m_open->MarkModifiedRecorded(document);
}

int UNDOER::MarkDocSaved(const void* document) {
    if (!IsRecording() || !document)
        return 1;
    return m_open->MarkDocSaved(document);
}

void UNDOER::SaveNode(DNODE* node) {
    if (!IsRecording() || !node)
        return;
    KGEN_DOC* doc = node->GetDoc();
    // Only nodes of the current title are kept, and none once the step has that title marked as
    // saved.
    if (!doc || doc != GetCurrentKgenDoc() || m_open->IsDocSaved(doc))
        return;
    if (!m_pending[0]) {
        // The nodes are numbered once, when the pending item is created and before its first node
        // is added. Later calls within the step add to the same item.
        doc->NumberNodes();
        m_pending[0] = new SAVED_NODES_CHECKPOINT_ITEM;
        m_pending[0]->m_mode = 1;
    }
    m_pending[0]->AddNode(node, 0);
}

void UNDOER::SaveNodes(DNODE* node, int option) {
    if (!IsRecording() || !node)
        return;
    KGEN_DOC* doc = node->GetDoc();
    if (!doc || doc != GetCurrentKgenDoc() || m_open->IsDocSaved(doc))
        return;
    record_doc_modified(doc);
    if (!m_pending[1]) {
        doc->NumberNodes();
        m_pending[1] = new SAVED_NODES_CHECKPOINT_ITEM;
        m_pending[1]->m_mode = 0;
    }
    // The node and its subtree in walk order: undo attaches each again after the node that
    // came before it.
    KNODE* after = node->GetNext() ? node->GetNext() : node->NextOutside(FALSE);
    for (KNODE* n = node; n && n != after; n = n->Step('n', FALSE))
        if (auto* d = dynamic_cast<DNODE*>(n))
            m_pending[1]->AddNode(d, option);
}

void UNDOER::Flush(int which) {
    KPTR<SAVED_NODES_CHECKPOINT_ITEM> item = m_pending[which];
    // The slot is emptied before Record runs, so a node saved meanwhile would start a new item. An
    // item that is empty or comes with no step recording is simply dropped.
    m_pending[which] = nullptr;
    if (item && IsRecording() && item->m_count > 0)
        item->Record();
}

void UNDOER::FlushPendingItem() { Flush(0); }

void UNDOER::FlushPendingItem2() { Flush(1); }

void UNDOER::FinishCheckpoint() {
    if (Blocked() || !m_open)
        return;
    if (m_commandText.IsEmpty())
        debug_printf("UNDOER::FinishCheckpoint() - No redo command!\n");
    // Saved nodes are recorded before the items are counted below; otherwise a step consisting
    // only of saved nodes could pass for an empty one.
    FlushPendingItem2();
    FlushPendingItem();
    KPTR<CHECKPOINT> step = m_open;
    // The step carries the name of the one before it, which Undo uses to restore m_lastName. After
    // "move" and then "kern", the kern step has the label "move" and m_lastName is "kern".
    step->m_label = m_lastName;
    if (!m_checkpointName.IsEmpty()) {
        m_lastName = m_checkpointName;
    } else {
        // Without a name of its own the step is called by the first word of its command:
        // "text_delete 21" gives "text_delete".
        int blank = m_commandText.Find(' ');
        m_lastName = blank < 0 ? m_commandText : m_commandText.Left(blank);
    }
    if (step->GetItemCount() == 0) {
        debug_printf("Empty checkpoint for \"%s\"\n", static_cast<LPCSTR>(m_commandText));
        if (step->m_group == 0)
            m_groupHeadWritten = FALSE;
    } else {
        // A step that continues a group whose first step recorded nothing starts the group
        // itself; else undo would go on into the unrelated step before it.
        if (step->m_group != 0 && !m_groupHeadWritten)
            step->m_group = 0;
        m_groupHeadWritten = TRUE;
        // The full command text is stored as the name, because Redo later evaluates it.
        step->SetName(m_commandText);
        DWORD start = m_current->GetPosition();
        // Once the file in use has grown past the limit, the other is emptied and takes over,
        // which discards the oldest steps. The size is tested before writing, so a single step may
        // go past the limit but is never split between files.
        if (start > kSwitchSize) {
            m_current = m_current == &m_file1 ? &m_file2 : &m_file1;
            m_currentPath = m_current == &m_file1 ? m_path1 : m_path2;
            if (m_current->GetPosition() != 0) {
                m_current->SetLength(0);
                m_current->SeekToBegin();
            }
            start = m_current->GetPosition();
        }
        try {
            {
                // With bNoFlushOnDelete the archive's destructor does not try to write again while
                // an exception is passing. The explicit Close does the flushing, and must come
                // before the position is read for the length.
                CArchive ar(m_current, CArchive::store | CArchive::bNoFlushOnDelete, 4096);
                KPTR<CHECKPOINT> stored = step;
                stored.Serialize(ar);
                ar.Close();
            }
            // The length follows its record so that the file can be read backwards. A record of
            // 500 bytes at 2000 has its length at 2500 and the file ends at 2504; the reader
            // computes 2504 - 4 - 500 = 2000.
            int32_t length = static_cast<int32_t>(m_current->GetPosition() - start);
            m_current->Write(&length, sizeof length);
        } catch (CException* e) {
            ReportFileError(m_currentPath, 1627, e, TRUE);
            e->Delete();
            // The group's first step is not in the file, so the next step of the group has to
            // become its head.
            if (step->m_group == 0)
                m_groupHeadWritten = FALSE;
            // A record written in part would be found only at undo time: cut it off now.
            try {
                m_current->SetLength(start);
                m_current->Seek(static_cast<LONG>(start), CFile::begin);
            } catch (CException* again) {
                again->Delete();
            }
        }
    }
    m_open = nullptr;
    m_commandText.Empty();
    m_checkpointName.Empty();
    // Finishing a step outside Redo, even an empty one, invalidates what could be redone. During
    // Redo the remaining entries must survive for the next call.
    if (!m_redoing)
        m_redoList.clear();
}

// Drops the open step unwritten; the file, the last name and the redo list stay as they were.
void UNDOER::AbandonCheckpoint() {
    if (Blocked() || !m_open)
        return;
    m_pending[0] = nullptr;
    m_pending[1] = nullptr;
    m_open = nullptr;
    m_commandText.Empty();
    m_checkpointName.Empty();
}

// Takes the newest step off the history, or reports the error and answers null. The file is
// shortened only after the step has loaded completely.
CHECKPOINT* UNDOER::ReadLastCheckpoint() {
    if (!m_current)
        return nullptr;
    KPTR<CHECKPOINT> step;
    try {
        DWORD end = m_current->GetLength();
        if (end < sizeof(int32_t))
            throw BadRecord();
        int32_t length = 0;
        m_current->Seek(static_cast<LONG>(end - sizeof length), CFile::begin);
        if (m_current->Read(&length, sizeof length) != sizeof length)
            throw BadRecord();
        // The length must fit into what lies before it, so the subtraction below cannot wrap under
        // zero.
        if (length <= 0 || static_cast<DWORD>(length) > end - sizeof length)
            throw BadRecord();
        DWORD start = end - sizeof length - static_cast<DWORD>(length);
        // The record is read whole into memory and must load to its last byte; a record that does
        // not is dropped before any of its records is applied.
        std::vector<BYTE> bytes(static_cast<size_t>(length));
        m_current->Seek(static_cast<LONG>(start), CFile::begin);
        if (m_current->Read(bytes.data(), static_cast<UINT>(length)) != static_cast<UINT>(length))
            throw BadRecord();
        {
            CMemFile memory(bytes.data(), static_cast<UINT>(length));
            TARSO_DOC document;
            ARCHIVE ar(&document, &memory, CArchive::load, 512);
            step.Serialize(ar);
            // Closing the archive moves the file back over bytes it buffered but did not use, so
            // the position tested next is the true end of the record.
            ar.Close();
            if (!step || memory.GetPosition() != static_cast<DWORD>(length))
                throw BadRecord();
        }
        // Cutting the file here removes the step and leaves the position where the next one will
        // be written.
        m_current->SetLength(start);
        m_current->Seek(static_cast<LONG>(start), CFile::begin);
    } catch (BadRecord&) {
        ReportFileError(m_currentPath, 1628, nullptr, FALSE);
        return nullptr;
    } catch (CException* e) {
        ReportFileError(m_currentPath, 1628, e, FALSE);
        e->Delete();
        return nullptr;
    }
    if (m_current->GetLength() == 0) {
        // The older steps are in the other file. Its position goes to the end, because
        // FinishCheckpoint both appends there and measures the size by it.
        m_current = m_current == &m_file1 ? &m_file2 : &m_file1;
        m_currentPath = m_current == &m_file1 ? m_path1 : m_path2;
        m_current->SeekToEnd();
    }
    CHECKPOINT* answer = step;
    // The local pointer lets go on return, so the step is entered in the reference list before the
    // bare pointer is handed out.
    KOBJ::AddToReferenceList(answer);
    return answer;
}

// Starts over with new, empty files; if they cannot be made, undo is switched off.
void UNDOER::ResetHistory() {
    CloseFiles();
    if (!OpenFiles()) {
        CloseFiles();
        m_enabled = FALSE;
    }
}

void UNDOER::Undo() {
    if (Blocked() || GetCurrentLength() == 0) {
        Status(Blocked() ? 1508 : 2332);
        TarsoBeep();
        return;
    }
    // A group (the commands of one running program) is read back whole before any of it is
    // undone: a history that breaks inside it leaves the document as it is.
    std::vector<KPTR<CHECKPOINT>> steps;
    // Steps arrive newest first, and a group code of 0 marks the first step of a group. Codes
    // written as 0, 1, 1 are read as 1, 1, 0, and the loop ends there; a single command is a group
    // of one.
    for (;;) {
        CHECKPOINT* step = ReadLastCheckpoint();
        if (!step) {
            Status(2374);
            TarsoBeep();
            ResetHistory();
            return;
        }
        steps.emplace_back(step);
        if (step->m_group == 0)
            break;
    }
    for (KPTR<CHECKPOINT>& step : steps) {
        if (step->m_second == 0)
            CHANNEL_MANAGER::EchoCommand("undo", 0);
        m_undoing = TRUE;
        try {
            step->Undo();
        } catch (...) {
            m_undoing = FALSE;
            throw;
        }
        m_undoing = FALSE;
        StatusPrintf("Undid %s", static_cast<LPCSTR>(m_lastName));
    }
    // The last step read is the group's first, so its name is the command to redo and its label
    // names the step before the group. The list grows by pairs: the command text, then the
    // previous redo label. Undoing B and then A leaves B's text, the earlier label, A's text, "B",
    // with m_redoLabel "A".
    CHECKPOINT* first = steps.back();
    m_redoList.push_back(first->GetName());
    m_redoList.push_back(m_redoLabel);
    m_redoLabel = m_lastName;
    m_lastName = first->GetLabel();
}

void UNDOER::Redo() {
    if (Blocked() || m_redoList.size() < 2) {
        Status(Blocked() ? 1508 : 2333);
        TarsoBeep();
        return;
    }
    StatusPrintf("Redid %s", static_cast<LPCSTR>(m_redoLabel));
    // The name is copied first, because m_redoLabel next takes the label of the step that will be
    // redone after this one. The pair comes off in reverse order, label before text.
    const CString name = m_redoLabel;
    m_redoLabel = m_redoList.back();
    m_redoList.pop_back();
    CString text = m_redoList.back();
    m_redoList.pop_back();
    m_redoing = TRUE;
    clear_running_command();
    // The text is redone as one step, as it was undone: a macro's commands would otherwise each
    // be a step of their own, and the undo of the last one would offer the whole macro again.
    const bool opened = BeginCheckpoint(0, 0) != 0;
    if (opened) {
        SetCommandText(text);
        SetCheckpointName(name);
    }
    try {
        eval_command_text(text);
    } catch (...) {
        // What ran before the failure stays undoable.
        if (opened)
            FinishCheckpoint();
        m_redoing = FALSE;
        throw;
    }
    // The step is finished while m_redoing is still set; clearing it first would make
    // FinishCheckpoint empty the redo list.
    if (opened)
        FinishCheckpoint();
    m_redoing = FALSE;
}

UNDOER* get_undoer() {
    // Made once and never destroyed (the K objects it holds must not outlive the object base);
    // its files go at exit all the same.
    static UNDOER* undoer = [] {
        auto* made = new UNDOER;
        // The handler only closes and removes the files. It runs after the static pointer is set,
        // so get_undoer returns the existing object.
        std::atexit([] { get_undoer()->CloseFiles(); });
        return made;
    }();
    return undoer;
}

int cmd_undo() {
    if (UNDOER* undoer = get_undoer())
        undoer->Undo();
    return 0;
}

int cmd_redo() {
    if (UNDOER* undoer = get_undoer())
        undoer->Redo();
    return 0;
}

int cmd_undo_enable() {
    // The history of a networked session is not this program's to keep.
    if (TARSO_APP::IsNetLinkActive() || TARSO_APP::IsNetSessionOpen())
        k_command_error(reinterpret_cast<const void*>(&cmd_undo_enable), "Not currently allowed during NetVexa connection");
    UNDOER* undoer = get_undoer();
    return undoer ? undoer->Enable() : 0;
}

int cmd_undo_disable() {
    UNDOER* undoer = get_undoer();
    return undoer ? undoer->Disable() : 0;
}

namespace {

int cmd_undo_enable_wrapper(KVAL* arguments, int) {
    // The command takes no arguments, yet the previous state is written to element 0, so the array
    // must have room for one value.
    kval_set_int(cmd_undo_enable(), &arguments[0]);
    return 0;
}

int cmd_undo_disable_wrapper(KVAL* arguments, int) {
    kval_set_int(cmd_undo_disable(), &arguments[0]);
    return 0;
}

}  // namespace

intptr_t perform_undo(int flags) { return perform_cmd(flags, reinterpret_cast<const void*>(&cmd_undo), nullptr, 0); }
intptr_t perform_redo(int flags) { return perform_cmd(flags, reinterpret_cast<const void*>(&cmd_redo), nullptr, 0); }
intptr_t perform_undo_enable(int flags) {
    return perform_cmd(flags, reinterpret_cast<const void*>(&cmd_undo_enable), nullptr, 0);
}
intptr_t perform_undo_disable(int flags) {
    return perform_cmd(flags, reinterpret_cast<const void*>(&cmd_undo_disable), nullptr, 0);
}

// Undo and redo are plugged in directly; the other two need wrappers to pass the previous state
// back as a value.
void register_undo_commands() {
    k_plug_command("undo", cmd_undo);
    k_plug_command("redo", cmd_redo);
    k_plug_command("undo_enable", cmd_undo_enable_wrapper, reinterpret_cast<const void*>(&cmd_undo_enable));
    k_plug_command("undo_disable", cmd_undo_disable_wrapper, reinterpret_cast<const void*>(&cmd_undo_disable));
}
