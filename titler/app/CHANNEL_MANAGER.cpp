#include "app/CHANNEL_MANAGER.h"

#include <afxapp.h>

#include <utility>

#include "app/DOC_MANAGER.h"
#include "app/DocCommands.h"
#include "app/TARSO_APP.h"
#include "lang/CHECKPOINT_ITEMS.h"
#include "render/KGEN_DOC.h"
#include "render/TV_BOARD.h"

CHANNEL_MANAGER* GetChannelManager() {
    static CHANNEL_MANAGER manager;
    return &manager;
}

int CHANNEL_MANAGER::CurrentChannel() {
    KGEN_DOC* current = FindCurrentKgenDoc();
    return current && current->m_channel == CHANNEL_B ? CHANNEL_B : CHANNEL_A;
}

KGEN_DOC* CHANNEL_MANAGER::GetChannelDoc(int type, int channel, BOOL create) {
    if ((type != -6 && type != -5) || channel < 0 || channel > 1)
        return nullptr;
    // Numbers change as titles close, so a slot is trusted only while its title keeps the role.
    KGEN_DOC* slot = m_slots[channel][type == -6];
    if (slot && slot->GetDocType() == type)
        return slot;
    DOC_ITERATOR titles(type, 0, channel, TRUE, "");
    auto* doc = dynamic_cast<KGEN_DOC*>(titles.Next());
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
    m_slots[title->m_channel == 0 ? 0 : 1][title->GetDocType() == -6] = title;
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
    const BOOL programWasCurrent = program == FindCurrentKgenDoc();
    record_active_doc(FindCurrentKgenDoc());
    record_swap();
    const int number = program->m_number;
    program->SetChannelNumber(preview->m_number);
    preview->SetChannelNumber(number);
    std::swap(m_slots[channel][0], m_slots[channel][1]);
    program->UpdateTitle();
    preview->UpdateTitle();
    GetDocManager()->NoteActiveDoc(programWasCurrent ? static_cast<TARSO_DOC*>(preview) : program, FALSE);
    SetChannelDoc(program);
    SetChannelDoc(preview);
}

BOOL CHANNEL_MANAGER::ActivateOtherProgram(TARSO_DOC* doc) {
    if (!dynamic_cast<KGEN_DOC*>(doc) || doc->GetDocType() != -6)
        return TRUE;
    DOC_ITERATOR titles(1, 0, doc->m_channel, FALSE, "");
    while (TARSO_DOC* other = titles.Next())
        if (other != doc)
            return TRUE;  // the next title takes number 1, and with it the program role
    return FALSE;
}

void CHANNEL_MANAGER::SetChannelUsage(int usage) {
    m_usage = usage;
    if (usage)
        GetTvBoard()->StartOutput();
    else
        GetTvBoard()->StopOutput();
}

void CHANNEL_MANAGER::RefreshChannels() {
    if (TARSO_APP::IsClosing())
        return;
    GetChannelDoc(-6, 0);
    GetChannelDoc(-5, 0);
    for (int type : {-6, -5})
        if (GetChannelDoc(type, 1, FALSE))
            cmd_file_close(type, 0, CHANNEL_B, 0);
}
