// The growable memory file that holds undo checkpoints, with a way to give back the spare part of
// its block once a checkpoint is complete.
#pragma once
#include <afx.h>

class XMemFile : public CMemFile {
    DECLARE_DYNAMIC(XMemFile)
public:
    explicit XMemFile(UINT nGrowBytes = 1024) : CMemFile(nGrowBytes) {}

    // Shrinks the block to the file's length. An empty file frees its block; a failed
    // reallocation raises the out-of-memory exception and keeps the old block.
    void FreeExtra();
    DWORD GetBufferSize() const { return m_nBufferSize; }
};
