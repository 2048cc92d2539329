// TARSO_FRAME: the dialogs the main frame opens for the whole program: find and replace, and the
// typeface and look browser.
#include "app/BROWSE_DLG.h"
#include "app/FIND_REPLACE_DIALOG.h"
#include "app/STYLE_DOC.h"
#include "app/TARSO_FRAME.h"
#include "app/THUMBNAIL_CACHE.h"
#include "lang/KPlayer.h"
#include "render/LOOK.h"
#include "render/LOOK_LIBRARY.h"
#include "render/LOOKEDIT_PROP_SHEET.h"

void TARSO_FRAME::OpenFindReplace(BOOL findOnly) {
    if (m_findReplace) {
        m_findReplace->SetActiveWindow();
        return;
    }
    auto* dialog = new FIND_REPLACE_DIALOG;
    if (dialog->Create(findOnly))
        m_findReplace = dialog;
    else
        delete dialog;  // without a window nothing deletes it
}

void TARSO_FRAME::Browse(int kind) {
    if (m_thumbnails && !m_thumbnails->IsReady(kind)) {
        if (kind == THUMBNAIL_CACHE::KIND_TYPEFACE)
            m_thumbnails->BuildTypefaceThumbnails(0);
        else
            m_thumbnails->BuildLookThumbnails(0);
    }
    BROWSE_DLG dialog(kind, this, m_thumbnails);
    if (dialog.DoModal() != IDOK)
        return;
    STYLE_DOC* style = GetStyleDoc();
    if (!style)
        return;
    if (kind == THUMBNAIL_CACHE::KIND_TYPEFACE) {
        style->ApplyFontChoice(dialog.GetChosenName(), 0);
    } else if (KPTR<LOOK> look{GetLookLibrary()->FindByName(dialog.GetChosenName())}) {
        perform_look_replace(PA_USER, look);
    }
}

void TARSO_FRAME::OnBrowseTypefaces() { Browse(THUMBNAIL_CACHE::KIND_TYPEFACE); }
void TARSO_FRAME::OnBrowseLooks() { Browse(THUMBNAIL_CACHE::KIND_LOOK); }

// The look editor on the style's font and look; the edited look replaces the style's through its
// command, so that it is recorded like every other change of the style.
void TARSO_FRAME::OnLookEditor() {
    STYLE_DOC* style = GetStyleDoc();
    if (!style)
        return;
    LOOKEDIT_PROP_SHEET sheet(2517, style->GetFont(), style->GetLook(), 0, this);
    if (sheet.DoModal() != IDOK)
        return;
    if (LOOK* look = sheet.GetLook())
        perform_look_replace(PA_USER, look);
}
