#include "views/TopBar.h"

#include "model/Undoer.h"
#include "shell/ZandorView.h"

TopBar::TopBar(CWnd*) {}

void TopBar::UpdateUndoButtons() {
    Undoer* undoer = Undoer::Get();
    m_bUndoEnabled = undoer && undoer->PeekUndo() != NULL;
    m_bRedoEnabled = undoer && undoer->PeekRedo() != NULL;
    m_nUndoUpdates++;
}

TopBar* GetTopBar() {
    ZandorView* view = ZandorView::Get();
    return view ? view->m_pTopBar : NULL;
}
