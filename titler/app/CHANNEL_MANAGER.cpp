#include "app/CHANNEL_MANAGER.h"

#include "app/DOC_MANAGER.h"
#include "lang/CHECKPOINT_ITEMS.h"
#include "render/KGEN_DOC.h"

KGEN_DOC* CHANNEL_MANAGER::GetProgramDoc() { return dynamic_cast<KGEN_DOC*>(DOC_MANAGER::FindDoc(-5, 0)); }

KGEN_DOC* CHANNEL_MANAGER::GetPreviewDoc() { return dynamic_cast<KGEN_DOC*>(DOC_MANAGER::FindDoc(-6, 0)); }

void CHANNEL_MANAGER::SwapChannels() {
    KGEN_DOC* program = GetProgramDoc();
    KGEN_DOC* preview = GetPreviewDoc();
    if (!program && !preview)
        return;
    record_swap();
    int programChannel = program ? program->m_channel : 2;
    int previewChannel = preview ? preview->m_channel : 1;
    if (program)
        program->m_channel = previewChannel;
    if (preview)
        preview->m_channel = programChannel;
}
