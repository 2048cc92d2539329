#include "app/DOC_MANAGER.h"

#include <algorithm>
#include <set>

#include "app/PRESETS_DOC.h"
#include "app/STYLE_DOC.h"
#include "lang/CHECKPOINT_ITEMS.h"
#include "lang/KEDIT_DOC.h"
#include "render/KGEN_DOC.h"

namespace {

std::vector<TARSO_DOC*>& Docs() {
    static auto* docs = new std::vector<TARSO_DOC*>;
    return *docs;
}

std::set<int>& ShownViews() {
    static auto* shown = new std::set<int>;
    return *shown;
}

bool Matches(TARSO_DOC* doc, int type, int channel, int mode) {
    int docType = TARSO_DOC::GetDocType(doc);
    bool typeOk = docType == type || doc->m_docType == type;
    return typeOk && (channel == 0 || doc->m_channel == channel) && (mode == 2 || doc->m_mode == mode);
}

}  // namespace

const std::vector<TARSO_DOC*>& DOC_MANAGER::Documents() { return Docs(); }

void DOC_MANAGER::Add(TARSO_DOC* doc) {
    if (doc && std::find(Docs().begin(), Docs().end(), doc) == Docs().end())
        Docs().push_back(doc);
}

void DOC_MANAGER::Remove(TARSO_DOC* doc) {
    Docs().erase(std::remove(Docs().begin(), Docs().end(), doc), Docs().end());
    if (FindCurrentKgenDoc() == doc)
        SetCurrentKgenDoc(nullptr);
}

TARSO_DOC* DOC_MANAGER::FindDoc(int type, int mode) {
    if (type == 0)
        return FindCurrentKgenDoc();
    for (TARSO_DOC* doc : Docs())
        if ((TARSO_DOC::GetDocType(doc) == type || doc->m_docType == type) && doc->m_mode == mode)
            return doc;
    return nullptr;
}

TARSO_DOC* DOC_MANAGER::CreateDoc(int type, int channel, int mode, BOOL activate) {
    TARSO_DOC* doc = nullptr;
    switch (type) {
    case 1:
    case -5:
    case -6:
        doc = new KGEN_DOC;
        if (type != 1)
            channel = type == -5 ? std::max(channel, 2) : std::min(channel, 1);
        break;
    case 2:
        doc = new KEDIT_DOC;
        break;
    case 3:
        doc = new STYLE_DOC;
        break;
    case 6:
        doc = new PRESETS_DOC;
        break;
    default:
        return nullptr;
    }
    doc->m_channel = channel;
    doc->m_mode = mode;
    Add(doc);
    record_doc_to_close(doc);
    if (activate)
        if (auto* graphic = dynamic_cast<KGEN_DOC*>(doc))
            SetCurrentKgenDoc(graphic);
    return doc;
}

void DOC_MANAGER::ActivateDoc(int type, int mode) {
    if (auto* graphic = dynamic_cast<KGEN_DOC*>(FindDoc(type, mode)))
        SetCurrentKgenDoc(graphic);
}

int DOC_MANAGER::CloseDocs(int type, int channel, int mode) {
    std::vector<TARSO_DOC*> closing;
    for (TARSO_DOC* doc : Docs())
        if (Matches(doc, type, channel, mode))
            closing.push_back(doc);
    for (TARSO_DOC* doc : closing) {
        record_saved_doc(doc);
        record_closed_doc(doc, doc->m_channel);
        Remove(doc);
        delete doc;
    }
    return static_cast<int>(closing.size());
}

int cmd_file_close(int type, int channel, int mode, int) { return DOC_MANAGER::CloseDocs(type, channel, mode); }

int cmd_view_show(int type, int channel, int mode, int, int show) {
    if (show) {
        ShownViews().insert(type);
        for (TARSO_DOC* doc : Docs())
            if (Matches(doc, type, channel, mode))
                if (auto* graphic = dynamic_cast<KGEN_DOC*>(doc))
                    SetCurrentKgenDoc(graphic);
    } else {
        ShownViews().erase(type);
    }
    return 1;
}

BOOL view_shown(int type) { return ShownViews().count(type) ? TRUE : FALSE; }
