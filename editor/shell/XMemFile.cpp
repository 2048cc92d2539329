#include "shell/XMemFile.h"

IMPLEMENT_DYNAMIC(XMemFile, CMemFile)

void XMemFile::FreeExtra() {
    if (m_nBufferSize == m_nFileSize)
        return;
    if (m_nFileSize == 0) {
        // Nothing to keep: an empty file holds no block rather than a zero-byte one.
        if (m_lpBuffer)
            Free(m_lpBuffer);
        m_lpBuffer = NULL;
        m_nBufferSize = 0;
        return;
    }
    BYTE* block = m_lpBuffer ? Realloc(m_lpBuffer, m_nFileSize) : Alloc(m_nFileSize);
    if (!block)
        AfxThrowMemoryException();
    m_lpBuffer = block;
    m_nBufferSize = m_nFileSize;
}
