// UNDOER: the title designer's undo and redo manager. While a command runs it keeps one open step
// (CHECKPOINT) that the recording operations fill; when the command ends the step is appended to
// the current undo file as the stored step followed by its 32-bit length, so the history costs no
// memory. Undo reads the last record back from the end of the file and cuts it off; redo runs the
// undone command's K text again. Two files alternate: a step that would start beyond 2 MB goes
// to the other file, which is emptied first.
//
// The files get unique names in the temporary folder (two running title designers never share
// one) and are removed when undo is switched off and when the undoer goes.
#pragma once
#include <afx.h>

#include <vector>

#include "lang/KPTR.h"

class CHECKPOINT;
class CHECKPOINT_ITEM;
class DNODE;
class SAVED_NODES_CHECKPOINT_ITEM;

class UNDOER : public CObject {
    DECLARE_DYNCREATE(UNDOER)
public:
    // Off; the application switches it on from its settings.
    UNDOER();
    // Switches off (both files removed) and releases the open step and the pending records.
    ~UNDOER() override;

    // Creates both files empty; 1 on success. Failures are shown to the user.
    int OpenFiles();
    // Closes and removes both files; failures are swallowed.
    void CloseFiles();
    // Each answers the previous state.
    int Enable();
    int Disable();
    BOOL IsEnabled() const { return m_enabled; }
    BOOL CanUndo() const;
    BOOL CanRedo() const;

    // ---- recording a step: Begin, SetCommandText, SetCheckpointName, the command, Finish -------
    // 1 when a new step opened; 0 when off, closing, or a step is open already (the caller then
    // records into that step and must not finish it).
    int BeginCheckpoint(int groupCode, int secondCode);
    void SetCommandText(const char* text);
    void SetCheckpointName(const char* name);
    void FinishCheckpoint();
    void AbandonCheckpoint();
    // Recording right now: on, not closing, a step open.
    BOOL IsRecording() const;
    void AddItem(CHECKPOINT_ITEM* item);
    // 0 when the document was not marked before in the open step (and now is); 1 otherwise.
    int MarkModifiedRecorded(const void* document);
    int MarkDocSaved(const void* document);
    // Node records of the current graphic document, gathered over a command: the node's state
    // before it changes; the node with its subtree before it is detached (option: the memory
    // file's option word while it is stored). The document is numbered when a record starts.
    void SaveNode(DNODE* node);
    void SaveNodes(DNODE* node, int option);
    // Records the pending changed-nodes (detached-nodes) record into the open step when it holds
    // a node, and drops it. Callers flush before they change the tree's structure.
    void FlushPendingItem();
    void FlushPendingItem2();

    // ---- undo and redo -----------------------------------------------------------------------------
    // The last step of the history, cut off the file; null when it cannot be read back whole
    // (reported).
    CHECKPOINT* ReadLastCheckpoint();
    // The bodies of the undo and redo commands.
    void Undo();
    void Redo();
    BOOL IsUndoing() const { return m_undoing; }
    BOOL IsRedoing() const { return m_redoing; }

    // ---- what tests and the menus look at ---------------------------------------------------------
    const CString& GetLastName() const { return m_lastName; }
    const CString& GetRedoLabel() const { return m_redoLabel; }
    // Pairs of command text and label, oldest first.
    const std::vector<CString>& GetRedoList() const { return m_redoList; }
    const CString& GetPath(int which) const { return which == 1 ? m_path1 : m_path2; }
    const CString& GetCurrentPath() const { return m_currentPath; }
    // The current file itself (tests look into it); null when off.
    CFile* GetCurrentFile() const { return m_current; }
    // The position (end) of the current file; 0 when off.
    DWORD GetCurrentLength() const;
    // The size above which a step goes to the other file.
    static const DWORD kSwitchSize = 0x200000;

    // The main frame's closing state (0 normally): undo records and runs only in state 0.
    static void SetFrameClosing(int state);
    static int GetFrameClosing();

private:
    BOOL Blocked() const { return !m_enabled || GetFrameClosing() != 0; }
    void ResetHistory();
    void Flush(int which);

    BOOL m_enabled;
    CString m_currentPath;
    CString m_path1, m_path2;
    CFile* m_current;
    CFile m_file1, m_file2;
    std::vector<CString> m_redoList;
    CString m_commandText;
    BOOL m_undoing;
    BOOL m_redoing;
    KPTR<CHECKPOINT> m_open;
    KPTR<SAVED_NODES_CHECKPOINT_ITEM> m_pending[2];  // changed nodes, detached nodes
    CString m_checkpointName;
    CString m_lastName;
    CString m_redoLabel;
    BOOL m_groupHeadWritten;  // the last step that began a group was written
};

// The application's undo manager (made on first use, off until switched on).
UNDOER* get_undoer();

// Bodies of the K commands undo, redo (called as they are) and undo_enable, undo_disable (the
// previous state).
int cmd_undo();
int cmd_redo();
int cmd_undo_enable();
int cmd_undo_disable();
// Their C-call entries: run through the executor with the caller's flags.
intptr_t perform_undo(int flags);
intptr_t perform_redo(int flags);
intptr_t perform_undo_enable(int flags);
intptr_t perform_undo_disable(int flags);
// Gives the four rows their bodies.
void register_undo_commands();
