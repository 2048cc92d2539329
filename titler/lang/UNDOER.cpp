#include "lang/UNDOER.h"

int UNDOER::BeginCheckpoint(int, int) { return 0; }
void UNDOER::NameCheckpoint(const CString&, const CString&) {}
void UNDOER::FinishCheckpoint() {}
void UNDOER::AbandonCheckpoint() {}
const char* UNDOER::OffText() { return "undo is off"; }

UNDOER* get_undoer() {
    static UNDOER undoer;
    return &undoer;
}
