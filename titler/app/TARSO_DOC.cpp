#include "app/TARSO_DOC.h"

#include "lang/ARCHIVE.h"
#include "lang/KStrings.h"

IMPLEMENT_SERIAL(TARSO_DOC, CDocument, 1)

namespace {
// The program's version text, loaded once from the language library.
const CString& ProgramVersion() {
    static CString version = [] {
        CString text;
        load_string(text, 2449);
        return text;
    }();
    return version;
}
}  // namespace

TARSO_DOC::TARSO_DOC()
    : m_docType(-1), m_version(ProgramVersion()), m_build(3), m_channel(0), m_number(0),
      m_renderingFinished(1), m_mode(0), m_redrawLevel(0) {}

TARSO_DOC::~TARSO_DOC() = default;

KOBJ* TARSO_DOC::ShareObject(TARSO_DOC* doc, KOBJ* object) {
    if (!doc || !object)
        return object;
    for (POSITION pos = doc->m_sharedObjects.GetHeadPosition(); pos;) {
        KOBJ* member = doc->m_sharedObjects.GetNext(pos);
        if (member->IsEqual(object)) {
            doc->m_sharedObjects.MoveToHead(member);
            return member;
        }
    }
    doc->m_sharedObjects.AddHead(object);
    return object;
}

void TARSO_DOC::KeepObject(TARSO_DOC* doc, KOBJ* object) {
    if (doc && object)
        doc->m_keptObjects.AddTail(object);
}

void TARSO_DOC::DeleteContents() {
    m_sharedObjects.RemoveAll();
    m_keptObjects.RemoveAll();
    m_missingObjects.Clear();
    CDocument::DeleteContents();
}

int TARSO_DOC::GetDocType(const TARSO_DOC* doc) {
    if (!doc)
        return -1;
    if (doc->m_docType == 1)
        return doc->m_channel > 1 ? -5 : -6;
    return doc->m_docType;
}

void TARSO_DOC::WriteArchive(TARSO_DOC* doc, CFile* file, int) {
    ARCHIVE ar(doc, file, CArchive::store, 512);
    doc->Serialize(ar);
    ar.Close();
}

void TARSO_DOC::SetRedrawLevel(TARSO_DOC* doc, int level) {
    if (doc && level > doc->m_redrawLevel)
        doc->m_redrawLevel = level;
}
