// UNDOER: the title designer's undo manager. For now the least form: undo is off, so no
// checkpoint is ever opened and every call of the executor runs without one. The undo steps,
// their temporary files and redo come with the undo manager itself.
#pragma once
#include <afx.h>

class UNDOER {
public:
    BOOL IsEnabled() const { return FALSE; }
    BOOL CanUndo() const { return FALSE; }
    BOOL CanRedo() const { return FALSE; }
    // Answers 0: undo is off.
    int BeginCheckpoint(int frameBit, int undoCommand);
    void NameCheckpoint(const CString& name, const CString& text);
    void FinishCheckpoint();
    void AbandonCheckpoint();
    // "undo is off".
    static const char* OffText();
};

UNDOER* get_undoer();
