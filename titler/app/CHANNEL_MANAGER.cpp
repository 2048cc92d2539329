#include "app/CHANNEL_MANAGER.h"

#include <afxapp.h>

#include <utility>

#include "app/DOC_MANAGER.h"
#include "app/CHILD_FRAME.h"
#include "app/DocCommands.h"
#include "app/LAYOUT_LIST.h"
#include "app/TARSO_APP.h"
#include "app/TARSO_FRAME.h"
#include "lang/KStrings.h"
#include "render/KGEN_DOC.h"
#include "render/KGEN_VIEW.h"
#include "lang/CHECKPOINT_ITEMS.h"
#include "render/KGEN_DOC.h"
#include "render/KGEN_VIEW.h"
#include "render/TV_BOARD.h"

CHANNEL_MANAGER* GetChannelManager() {
    static CHANNEL_MANAGER manager;
    return &manager;
}

// Without a current title the channel is A: channel 2 (any) has no slot, so every request for
// its program title, the idle pass's first among them, would make yet another new title.
int CHANNEL_MANAGER::CurrentChannel() {
    KGEN_DOC* current = FindCurrentKgenDoc();
    return current && current->m_channel == CHANNEL_B ? CHANNEL_B : CHANNEL_A;
}

namespace {

// Each frame takes the other's placement and visibility; a frame hidden or minimised before is
// hidden first and minimised (or left hidden) afterwards.
void SwapFramePlacements(CFrameWnd* a, CFrameWnd* b) {
    if (!a || !b || !a->GetSafeHwnd() || !b->GetSafeHwnd())
        return;
    WINDOWPLACEMENT pa{}, pb{};
    pa.length = pb.length = sizeof(WINDOWPLACEMENT);
    a->GetWindowPlacement(&pa);
    b->GetWindowPlacement(&pb);
    const BOOL visibleA = a->IsWindowVisible(), visibleB = b->IsWindowVisible();
    const BOOL iconicA = a->IsIconic(), iconicB = b->IsIconic();
    auto place = [](CFrameWnd* frame, WINDOWPLACEMENT p, BOOL visible, BOOL iconic) {
        if (!visible || iconic)
            frame->ShowWindow(SW_HIDE);
        p.showCmd = SW_SHOWNOACTIVATE;
        if (!visible || iconic)
            p.showCmd = SW_HIDE;
        frame->SetWindowPlacement(&p);
        if (visible && iconic)
            frame->ShowWindow(SW_SHOWMINNOACTIVE);
    };
    place(a, pb, visibleB, iconicB);
    place(b, pa, visibleA, iconicA);
}

}  // namespace

KGEN_DOC* CHANNEL_MANAGER::GetChannelDoc(int type, int channel, BOOL create) {
    if ((type != -6 && type != -5) || channel < 0 || channel > 1)
        return nullptr;
    // Numbers change as titles close, so a slot is trusted only while its title keeps the role.
    KGEN_DOC* slot = m_slots[channel][type == -6];
    if (slot && slot->GetDocType() == type)
        return slot;
    KGEN_DOC* doc = nullptr;
    if (type == -5) {
        // A preview is found through the windows that show one in the channel.
        LAYOUT_ITEM shown(-5, CRect(), channel, 1, 0, 1);
        CHILD_FRAME_ITERATOR frames(&shown, FALSE, FALSE, FALSE);
        while (CHILD_FRAME* frame = frames.Next())
            if ((doc = dynamic_cast<KGEN_DOC*>(frame->GetFrameDoc())) != nullptr)
                break;
    }
    // An open title of the role is taken before a new one is made: a new title in its place would
    // leave the open one without its role, and after the program title closes hand the channel a
    // preview as its program.
    if (!doc) {
        DOC_ITERATOR titles(type, 0, channel, TRUE, "");
        doc = dynamic_cast<KGEN_DOC*>(titles.Next());
    }
    if (!doc && create && !TARSO_APP::IsClosing()) {
        CWaitCursor wait;
        doc = dynamic_cast<KGEN_DOC*>(GetDocManager()->CreateDoc(1, 0, channel, TRUE));
    }
    if (doc)
        SetChannelDoc(doc);
    return doc;
}

KGEN_DOC* CHANNEL_MANAGER::GetProgramDoc() { return GetChannelDoc(-6, CurrentChannel()); }

KGEN_DOC* CHANNEL_MANAGER::GetPreviewDoc() { return GetChannelDoc(-5, CurrentChannel()); }

void CHANNEL_MANAGER::SetChannelDoc(TARSO_DOC* doc) {
    auto* title = dynamic_cast<KGEN_DOC*>(doc);
    if (!title || TARSO_APP::IsClosing() || title->m_number <= 0)
        return;
    KGEN_DOC*& slot = m_slots[title->m_channel == 0 ? 0 : 1][title->GetDocType() == -6];
    // The views of both titles hear of the change.
    for (KGEN_DOC* changed : {slot, title})
        if (KGEN_VIEW* view = changed ? GetKgenView(changed) : nullptr)
            view->OnChannelChange();
    slot = title;
}

void CHANNEL_MANAGER::ForgetDoc(TARSO_DOC* doc) {
    for (auto& channel : m_slots)
        for (KGEN_DOC*& slot : channel)
            if (slot && static_cast<TARSO_DOC*>(slot) == doc)
                slot = nullptr;
}

void CHANNEL_MANAGER::SwapChannels() {
    const int channel = CurrentChannel();
    KGEN_DOC* preview = GetChannelDoc(-5, channel, FALSE);
    KGEN_DOC* program = GetChannelDoc(-6, channel, FALSE);
    if (!preview || !program)
        return;
    // Both titles whole before they change places, and their views' channel state with them.
    preview->RenderAllNow();
    program->RenderAllNow();
    if (KGEN_VIEW* view = GetKgenView(program))
        view->SwapChannelState(GetKgenView(preview));
    const BOOL programWasCurrent = program == FindCurrentKgenDoc();
    TARSO_FRAME* main = GetMainFrame();
    CWnd* activeFrame = main && main->GetSafeHwnd() ? main->MDIGetActive() : nullptr;
    record_active_doc(FindCurrentKgenDoc());
    record_swap();
    const int number = program->m_number;
    program->SetChannelNumber(preview->m_number);
    preview->SetChannelNumber(number);
    std::swap(m_slots[channel][0], m_slots[channel][1]);
    SwapFramePlacements(program->GetFrame(), preview->GetFrame());
    program->UpdateTitle();
    preview->UpdateTitle();
    GetDocManager()->NoteActiveDoc(programWasCurrent ? static_cast<TARSO_DOC*>(preview) : program, FALSE);
    // The frame that now stands where the active one stood becomes active.
    if (activeFrame && (activeFrame == program->GetFrame() || activeFrame == preview->GetFrame())) {
        CFrameWnd* other = activeFrame == program->GetFrame() ? preview->GetFrame() : program->GetFrame();
        if (auto* child = dynamic_cast<CMDIChildWnd*>(other)) {
            const BOOL disabled = !child->IsWindowEnabled();
            if (disabled)
                child->EnableWindow(TRUE);
            child->MDIActivate();
            if (disabled)
                child->EnableWindow(FALSE);
        }
    }
    SetChannelDoc(program);
    SetChannelDoc(preview);
}

BOOL CHANNEL_MANAGER::ActivateOtherProgram(TARSO_DOC* doc) {
    if (!dynamic_cast<KGEN_DOC*>(doc) || doc->GetDocType() != -6)
        return TRUE;
    // The next title of the channel (the one that now holds number 1, else the lowest number)
    // takes the program role.
    KGEN_DOC* next = nullptr;
    DOC_ITERATOR titles(1, 0, doc->m_channel, FALSE, "");
    while (TARSO_DOC* other = titles.Next()) {
        auto* title = dynamic_cast<KGEN_DOC*>(other);
        if (!title || other == doc)
            continue;
        if (!next || (title->GetDocType() == -6 && next->GetDocType() != -6) ||
            (title->GetDocType() == next->GetDocType() && title->m_number < next->m_number))
            next = title;
    }
    if (!next)
        return FALSE;
    next->ActivateAsChannel();
    return TRUE;
}

void CHANNEL_MANAGER::SetChannelUsage(int usage) {
    if (usage == 3)
        usage = 1;
    if (usage)
        GetTvBoard()->StartOutput();
    RefreshChannels();
    if (!usage)
        GetTvBoard()->StopOutput();
}

void CHANNEL_MANAGER::RefreshChannels() {
    if (TARSO_APP::IsClosing())
        return;
    GetChannelDoc(-6, 0);
    GetChannelDoc(-5, 0);
    // Both are looked up before either closes: closing the program title hands its role on.
    KGEN_DOC* program = GetChannelDoc(-6, 1, FALSE);
    KGEN_DOC* preview = GetChannelDoc(-5, 1, FALSE);
    for (KGEN_DOC* doc : {program, preview})
        if (doc)
            cmd_file_close(doc->GetDocType(), doc->m_number, CHANNEL_B, 0);
}

BOOL CHANNEL_MANAGER::HasNumberedPreviews(const TARSO_DOC* doc) {
    if (!doc)
        return FALSE;
    if (doc->m_number > 2)
        return TRUE;
    if (doc->m_number != 2)
        return FALSE;
    DOC_ITERATOR previews(-5, 0, CHANNEL_ANY, FALSE, "");
    while (TARSO_DOC* other = previews.Next())
        if (other->m_number > 2)
            return TRUE;
    return FALSE;
}

void CHANNEL_MANAGER::FormatChannelCaption(TARSO_DOC* doc, CString& text) {
    if (!doc)
        return;
    load_string(text, 1613);
    if (HasNumberedPreviews(doc)) {
        CString number;
        number.Format(".%d", doc->m_number);
        text += number;
    }
}
