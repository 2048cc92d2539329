// The application's undo history: checkpoints of executed commands on an undo list limited to
// 100000 bytes, and the checkpoints undone on a redo list. Consecutive executions of mergeable
// command kinds become one step.
#pragma once
#include <afxwin.h>
#include <afxtempl.h>

#include "model/Checkpoint.h"
#include "model/RefPtr.h"

class Command;

class Undoer : public CCmdTarget {
    DECLARE_DYNCREATE(Undoer)
public:
    static constexpr DWORD kUndoLimit = 100000;

    Undoer();
    ~Undoer() override;

    // The application's undoer; null without one.
    static Undoer* Get();

    void Record(Checkpoint* checkpoint);
    // Folds newer into older's place when both hold the same mergeable kind: newer then holds the
    // newest command and the oldest undo state.
    BOOL Merge(Checkpoint* older, Checkpoint* newer);
    void Undo();
    void Redo();

    void PushUndo(Checkpoint* checkpoint);
    void PushRedo(Checkpoint* checkpoint);
    Checkpoint* PeekUndo() const;
    Checkpoint* PeekRedo() const;
    RefPtr<Checkpoint> PopUndo();
    RefPtr<Checkpoint> PopRedo();
    void DropOldestUndo();
    void ClearUndo();
    void ClearRedo();

    int GetUndoCount() const { return static_cast<int>(m_undo.GetCount()); }
    int GetRedoCount() const { return static_cast<int>(m_redo.GetCount()); }
    DWORD GetUndoBytes() const { return m_undoBytes; }
    DWORD GetRedoBytes() const { return m_redoBytes; }

    afx_msg void OnEditUndo();
    afx_msg void OnUpdateEditUndo(CCmdUI* pCmdUI);
    afx_msg void OnEditRedo();
    afx_msg void OnUpdateEditRedo(CCmdUI* pCmdUI);

private:
    typedef CList<RefPtr<Checkpoint>, RefPtr<Checkpoint>&> CheckpointList;
    CheckpointList m_undo;
    CheckpointList m_redo;
    DWORD m_undoBytes;
    DWORD m_redoBytes;

    DECLARE_MESSAGE_MAP()
};
