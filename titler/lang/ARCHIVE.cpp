/*
 * Extends the MFC archive with a check that its write buffer still exists, and answers questions
 * about the file and document behind any CArchive. Close and the destructor both run the check
 * before the base class can flush; Close reports a loss by throwing, the destructor only logs it.
 * The static queries sort files into MEMFILE, other memory files and the rest, and look the
 * document up by class.
 */
#include "lang/ARCHIVE.h"

#include <windows.h>

#include "app/STYLE_DOC.h"
#include "app/TARSO_DOC.h"
#include "lang/KStrings.h"
#include "lang/MEMFILE.h"
#include "render/KGEN_DOC.h"

ARCHIVE::ARCHIVE(CDocument* document, CFile* file, UINT mode, int bufferSize, void* buffer)
    : CArchive(file, mode, bufferSize, buffer) {
    m_pDocument = document;
}

// Runs before the CArchive destructor, which would flush into the lost buffer. Abort detaches the
// file and drops the pending bytes; after a normal Close m_pFile is already null.
ARCHIVE::~ARCHIVE() {
    if (m_pFile && BufferLost()) {
        debug_printf("ARCHIVE::Close avoiding assertion\n");
        Abort();
    }
}

BOOL ARCHIVE::BufferLost() {
    // Only unwritten bytes can be lost, so a loading, closed or empty archive passes.
    if (!IsStoring() || !m_pFile || m_lpBufCur == m_lpBufStart)
        return FALSE;
    // A direct buffer is the file's own memory. If the file now gives another address, that memory
    // has moved and the archive's pointers refer to the old block.
    if (m_bDirectBuffer) {
        void* here = nullptr;
        m_pFile->GetBufferPtr(CFile::bufferWrite, 0, &here, nullptr);
        if (here != m_lpBufStart)
            return TRUE;
    }
    UINT_PTR whole = static_cast<UINT_PTR>(m_lpBufMax - m_lpBufStart);
    UINT_PTR rest = static_cast<UINT_PTR>(m_lpBufMax - m_lpBufCur);
    return IsBadWritePtr(m_lpBufStart, whole) || IsBadWritePtr(m_lpBufCur, rest);
}

void ARCHIVE::Close() {
    if (BufferLost()) {
        debug_printf("ARCHIVE::Close avoiding assertion\n");
        // Copied first, so the exception does not depend on what Abort leaves behind.
        CString name = m_strFileName;
        Abort();
        AfxThrowArchiveException(CArchiveException::generic, name);
    }
    CArchive::Close();
}

BOOL ARCHIVE::IsMemFile(CArchive& ar) {
    CFile* file = ar.GetFile();
    return file && file->IsKindOf(RUNTIME_CLASS(CMemFile));
}

namespace {
MEMFILE* MemFileOf(CArchive& ar) {
    CFile* file = ar.GetFile();
    return file && file->IsKindOf(RUNTIME_CLASS(MEMFILE)) ? static_cast<MEMFILE*>(file) : nullptr;
}
}  // namespace

// The memory file of the title designer first: the common case asks one class question.
int ARCHIVE::IsFullSave(CArchive& ar) {
    if (MEMFILE* file = MemFileOf(ar))
        return file->GetFullSave();
    return IsMemFile(ar) ? 0 : 1;
}

int ARCHIVE::SharesObjects(CArchive& ar) {
    if (MEMFILE* file = MemFileOf(ar))
        return file->GetSharing();
    return IsMemFile(ar) ? 0 : 1;
}

int ARCHIVE::MemFileOptionB(CArchive& ar) {
    if (!IsMemFile(ar))
        return 1;
    MEMFILE* file = MemFileOf(ar);
    return file ? file->GetOptionB() : 0;
}

int ARCHIVE::SetMemFileOptionB(CArchive& ar, int value) {
    // The return value is 1 here and 0 for a memory file that is no MEMFILE; in both cases nothing
    // is set.
    if (!IsMemFile(ar))
        return 1;
    MEMFILE* file = MemFileOf(ar);
    return file ? file->SetOptionB(value) : 0;
}

// Null when the archive has no document or one of another class, so callers must test the result.
TARSO_DOC* ARCHIVE::GetTarsoDoc(CArchive& ar) {
    CDocument* doc = ar.m_pDocument;
    return doc && doc->IsKindOf(RUNTIME_CLASS(TARSO_DOC)) ? static_cast<TARSO_DOC*>(doc) : nullptr;
}

KGEN_DOC* ARCHIVE::GetKgenDoc(CArchive& ar) {
    CDocument* doc = ar.m_pDocument;
    return doc && doc->IsKindOf(RUNTIME_CLASS(KGEN_DOC)) ? static_cast<KGEN_DOC*>(doc) : nullptr;
}

STYLE_DOC* ARCHIVE::GetStyleDoc(CArchive& ar) {
    CDocument* doc = ar.m_pDocument;
    return doc && doc->IsKindOf(RUNTIME_CLASS(STYLE_DOC)) ? static_cast<STYLE_DOC*>(doc) : nullptr;
}

BOOL ARCHIVE::GetFileStatus(CArchive& ar, CFileStatus& status) {
    CFile* file = ar.GetFile();
    if (!file)
        return FALSE;
    if (file->IsKindOf(RUNTIME_CLASS(CMemFile)))
        return static_cast<CMemFile*>(file)->GetStatus(status);
    return file->GetStatus(status);
}

BOOL ARCHIVE::IsStored(CArchive& ar, const CObject* object) {
    // The storing test comes first because the stored-object lookup only makes sense while saving.
    return ar.IsStoring() && ar.IsObjectStored(object);
}

namespace {
int g_workingSetLimit = 0;
}  // namespace

SIZE_T physical_memory() {
    MEMORYSTATUS status;
    // The structure's size must be filled in before the call.
    status.dwLength = sizeof status;
    GlobalMemoryStatus(&status);
    return status.dwTotalPhys;
}

int set_working_set_limit() {
    g_workingSetLimit = 0x1000000;
    return 1;
}

// Gives 0 until set_working_set_limit has run, then 0x1000000.
int working_set_limit() { return g_workingSetLimit; }
