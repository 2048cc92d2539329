// TARSO_DOC and its windows: the window title, the number that tells apart open documents of one
// type and channel, the modified mark, the active view, the closing rules (documents of a keep
// type and the only program title of a channel are hidden and kept instead of closed), and the
// hooks the editor link uses when the host saves.
#include <afxframe.h>
#include <afxview.h>
#include <afxwin.h>

#include <algorithm>
#include <vector>

#include "app/CHANNEL_MANAGER.h"
#include "app/DOC_MANAGER.h"
#include "app/DOC_TEMPLATE.h"
#include "app/INSYNC.h"
#include "app/PREFERENCE.h"
#include "app/TARSO_APP.h"
#include "app/TARSO_DOC.h"
#include "app/TARSO_FRAME.h"
#include "lang/CHECKPOINT_ITEMS.h"
#include "lang/KPaths.h"
#include "lang/KStrings.h"
#include "render/KGEN_DOC.h"

namespace {

// The open documents of the same type and channel as the document, the document among them.
std::vector<TARSO_DOC*> Peers(const TARSO_DOC* doc) {
    // The list holds no document twice, and with a template it includes the document even if the
    // template does not list it yet. Without a template it is empty, which Renumber treats like a
    // document standing alone.
    std::vector<TARSO_DOC*> peers;
    CDocTemplate* docTemplate = doc->GetTypeTemplate();
    if (!docTemplate)
        return peers;
    for (POSITION pos = docTemplate->GetFirstDocPosition(); pos;) {
        auto* other = dynamic_cast<TARSO_DOC*>(docTemplate->GetNextDoc(pos));
        if (other && other->m_docType == doc->m_docType && other->m_channel == doc->m_channel)
            peers.push_back(other);
    }
    if (std::find(peers.begin(), peers.end(), doc) == peers.end())
        peers.push_back(const_cast<TARSO_DOC*>(doc));
    return peers;
}

// 0 means either no flags or no template; CanCloseFrame treats both alike and falls back to MFC's
// own rule.
DWORD TemplateFlags(const TARSO_DOC* doc) {
    DOC_TEMPLATE* docTemplate = doc->GetTypeTemplate();
    return docTemplate ? docTemplate->GetFlags() : 0;
}

}  // namespace

// ---- titles ------------------------------------------------------------------------------------------

void TARSO_DOC::UpdateTitle() {
    // A modified document named News with number 2 and the template name Title is shown as "News*
    // - Title.2". The mark belongs to the name: when both the path and the default name are empty,
    // the title is the template part alone, without a star.
    CString title;
    GetDisplayName(title);
    if (title.IsEmpty())
        GetDefaultName(title);
    CString extra;
    GetNewDocTitle(extra);
    if (!title.IsEmpty()) {
        if (IsModified())
            title += "*";
        if (!extra.IsEmpty())
            title += " - ";
    }
    title += extra;
    if (title != m_strTitle)
        SetTitle(title);
}

void TARSO_DOC::GetDisplayName(CString& text) {
    text = m_strPathName;
    if (text.IsEmpty())
        return;
    DOC_TEMPLATE* docTemplate = GetDocTemplate();
    if (docTemplate && (docTemplate->GetFlags() & DOCT_NAME_NO_EXT))
        path_name(text);
    else
        path_file_title(text);
}

void TARSO_DOC::GetDefaultName(CString& text) { load_string(text, 2041); }

void TARSO_DOC::GetNewDocTitle(CString& text) {
    text.Empty();
    DOC_TEMPLATE* docTemplate = GetDocTemplate();
    if (!docTemplate)
        return;
    text = docTemplate->GetFileNewName();
    // Numbers 0 and 1 add nothing, so a document without peers shows no number; the second one
    // ends in ".2".
    if (m_number >= 2) {
        CString number;
        number.Format(".%d", m_number);
        text += number;
    }
}

void TARSO_DOC::SetModified(BOOL modified) {
    // Both sides are reduced to true or false, as two nonzero BOOLs may differ. The title is
    // rebuilt only when the mark flips, but the frame's update is posted on each call.
    const BOOL changed = (IsModified() != 0) != (modified != 0);
    SetModifiedFlag(modified);
    if (changed)
        UpdateTitle();
    if (TARSO_FRAME* frame = GetMainFrame())
        frame->PostDeferredUpdate();
}

void TARSO_DOC::SetFileName(const char* path) {
    // The member is set directly, so CDocument::SetPathName does not put its own title or add the
    // path to the recent files. A null path makes the document unnamed again.
    m_strPathName = path ? path : "";
    UpdateTitle();
}

void TARSO_DOC::OnFileNew() {
    KGEN_DOC* title = FindCurrentKgenDoc();
    // The comparison keeps a title that is itself the current one from forwarding the command to
    // itself.
    if (title && static_cast<TARSO_DOC*>(title) != this)
        title->OnFileNew();
}

// ---- numbering ---------------------------------------------------------------------------------------

void TARSO_DOC::Renumber(BOOL closing, int wanted) {
    std::vector<TARSO_DOC*> peers = Peers(this);
    if (closing) {
        // Closing number 2 of 1, 2, 3 turns 3 into 2, so the numbers stay without a gap.
        for (TARSO_DOC* other : peers)
            if (other != this && other->m_number > m_number)
                other->m_number--;
        m_number = 0;
    } else if (peers.size() <= 1) {
        // A document alone takes 1 whatever number was wanted, and no title is rebuilt on this
        // path.
        m_number = 1;
        return;
    } else if (wanted > 0) {
        // The wanted number is made free first: with peers 1, 2, 3 and 2 wanted, the old 2 and 3
        // become 3 and 4.
        for (TARSO_DOC* other : peers)
            if (other != this && other->m_number >= wanted)
                other->m_number++;
        m_number = wanted;
    } else {
        // The new number follows the highest one and fills no gap: peers 1 and 3 give 4.
        int highest = 0;
        for (TARSO_DOC* other : peers)
            if (other != this)
                highest = std::max(highest, other->m_number);
        m_number = highest + 1;
    }
    for (TARSO_DOC* other : peers)
        other->UpdateTitle();
}

// ---- views and frames --------------------------------------------------------------------------------

VIEW_ITERATOR::VIEW_ITERATOR(const TARSO_DOC* doc)
    : m_doc(doc), m_position(doc ? doc->GetFirstViewPosition() : nullptr) {}

// GetNextView moves m_position on and leaves it null after the last view, which ends the callers'
// loops. A null document starts with a null position, so m_doc is not touched.
CView* VIEW_ITERATOR::Next() { return m_position ? m_doc->GetNextView(m_position) : nullptr; }

CView* TARSO_DOC::GetFirstView() const { return VIEW_ITERATOR(this).Next(); }

CView* TARSO_DOC::GetView() const {
    // The remembered pointer is only compared with the views in the list and not followed, so one
    // left over from a destroyed view leads to the first view instead.
    VIEW_ITERATOR views(this);
    while (CView* view = views.Next())
        if (view == m_activeView)
            return view;
    return GetFirstView();
}

CFrameWnd* TARSO_DOC::GetFrame() const {
    CView* view = GetView();
    return view ? view->GetParentFrame() : nullptr;
}

BOOL TARSO_DOC::ActivateFrame() {
    CFrameWnd* frame = GetFrame();
    if (!frame)
        return FALSE;
    frame->ActivateFrame();
    return TRUE;
}

void TARSO_DOC::SetActiveView(CView* view) {
    m_activeView = view;
    // Null only clears the remembered view; the document manager keeps its note of the active
    // document.
    if (!view)
        return;
    GetDocManager()->NoteActiveDoc(this, FALSE);
    view->BringWindowToTop();
}

// ---- saving on the host's behalf -----------------------------------------------------------------------

BOOL TARSO_DOC::CanSave() {
    DOC_TEMPLATE* docTemplate = GetTypeTemplate();
    return docTemplate && !(docTemplate->GetFlags() & DOCT_NOT_SAVED);
}

void TARSO_DOC::OnHostSave() {
    INSYNC* link = GetInsync();
    if (link && link->IsEditLinked())
        link->OnDocSaved(this);
}

void TARSO_DOC::OnHostSaveAs() {
    INSYNC* link = GetInsync();
    if (link && link->IsEditLinked())
        link->FileSaveAs(this);
}

// ---- closing ---------------------------------------------------------------------------------------------

void TARSO_DOC::OnCloseDocument() {
    // A refused prompt returns before anything has changed, so the document stays open with its
    // number and mark.
    if (GetPreference()->m_promptIfClosing && !(TemplateFlags(this) & DOCT_NO_PROMPT) && !SaveModified())
        return;
    // With the flag cleared, CDocument::CanCloseFrame, which may be reached below, has no changes
    // to ask about a second time.
    SetModified(FALSE);
    record_saved_doc(this);
    GetDocManager()->ForgetDoc(this);
    // Renumber sets m_number to 0, so the number has to be saved first for record_closed_doc.
    const int number = m_number;
    Renumber(TRUE, 0);
    CFrameWnd* frame = GetFrame();
    if (TARSO_APP::IsClosing() || !frame || CanCloseFrame(frame)) {
        record_closed_doc(this, number);
        // The MFC base deletes the document by default, so nothing may use this object after the
        // call.
        CDocument::OnCloseDocument();
    }
}

BOOL TARSO_DOC::CanCloseFrame(CFrameWnd* frame) {
    if (TARSO_APP::IsClosing())
        return CDocument::CanCloseFrame(frame);
    const DWORD flags = TemplateFlags(this);
    BOOL keep = FALSE;
    if (flags & DOCT_KEEP_LAST)
        keep = GetDocManager()->CountDocs(NormalizeDocType(m_docType)) <= 1;
    // The only program title of its channel stays, emptied, so the channel always has one.
    if (m_docType == 1 && GetDocType() == -6 && !GetChannelManager()->ActivateOtherProgram(this)) {
        // The document is recorded while it still has its contents; OnNewDocument then empties it.
        record_saved_doc(this);
        OnNewDocument();
        keep = TRUE;
    }
    if (keep) {
        // Document frames are the main frame's MDI children.
        if (frame && frame->IsKindOf(RUNTIME_CLASS(CMDIChildWnd))) {
            frame->ShowWindow(SW_MINIMIZE);
            frame->ShowWindow(SW_HIDE);
        }
        // FALSE stops the frame from being destroyed, and OnCloseDocument skips the base close, so
        // the hidden document lives on.
        return FALSE;
    }
    // Any template flag lets the frame close without a question here. With DOCT_KEEP_LAST and two
    // documents open, for example, keep is FALSE and the frame may close at once.
    const BOOL may = flags != 0 ? TRUE : CDocument::CanCloseFrame(frame);
    if (may)
        SetModified(FALSE);
    return may;
}
