/*
 * Adds resetting, trimming and three option words to the framework's memory file by working on its
 * buffer fields directly.
 */
#include "lang/MEMFILE.h"

IMPLEMENT_DYNAMIC(MEMFILE, CMemFile)

MEMFILE::MEMFILE(UINT nGrowBytes) : CMemFile(nGrowBytes), m_sharing(0), m_optionB(0), m_fullSave(0) {}

int MEMFILE::Reset(int sharing) {
    // CMemFile::Close sets the growth size to 0, and without growth the file could not be written
    // again.
    UINT grow = m_nGrowBytes;
    Close();
    m_nGrowBytes = grow;
    m_sharing = sharing;
    return 1;
}

DWORD MEMFILE::Compact() {
    if (m_nFileSize == 0)
        return 0;
    if (m_nBufferSize > m_nFileSize) {
        // If this fails, the larger buffer stays in use; if it succeeds, the buffer may have
        // moved.
        BYTE* exact = Realloc(m_lpBuffer, m_nFileSize);
        if (exact) {
            m_lpBuffer = exact;
            m_nBufferSize = m_nFileSize;
        }
    }
    return m_nFileSize;
}

int MEMFILE::SetOptionB(int value) {
    int old = m_optionB;
    m_optionB = value;
    return old;
}

int MEMFILE::SetFullSave(int value) {
    int old = m_fullSave;
    m_fullSave = value;
    return old;
}

int MEMFILE::SetSharing(int value) {
    int old = m_sharing;
    m_sharing = value;
    return old;
}
