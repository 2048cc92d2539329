// MEMFILE: a framework memory file with three option words that tell serializers what kind of copy
// they write: sharing (equal shareable objects stored once through the document), option B (a
// second option: the undo record of detached nodes, the title sent to the editor, the texture
// store), full save (the copy is complete like a file). All 0 when made.
#pragma once
#include <afx.h>

#define MEMFILE_GROW 0x8000  // the program's memory files grow in steps of 32 KB

class MEMFILE : public CMemFile {
    DECLARE_DYNAMIC(MEMFILE)
public:
    explicit MEMFILE(UINT nGrowBytes = MEMFILE_GROW);

    // Empties the file (keeping its growth size) and sets the sharing word; answers 1.
    int Reset(int sharing);
    // A file with contents whose buffer is larger than its length gets a buffer of exactly the
    // length; answers the length (0 for an empty file, whose buffer stays).
    DWORD Compact();
    // Set the word; answer the old value.
    int SetOptionB(int value);
    int SetFullSave(int value);
    int SetSharing(int value);

    int GetSharing() const { return m_sharing; }
    int GetOptionB() const { return m_optionB; }
    int GetFullSave() const { return m_fullSave; }
    UINT GetGrowBytes() const { return m_nGrowBytes; }
    DWORD GetBufferSize() const { return m_nBufferSize; }

private:
    int m_sharing;
    int m_optionB;
    int m_fullSave;
};
