// ARCHIVE: the framework archive bound to a document, and the queries that serializers ask of any
// archive: the kind of file behind it, the option words of a MEMFILE, the document it belongs to,
// and whether an object was already stored in it.
#pragma once
#include <afx.h>

class TARSO_DOC;
class KGEN_DOC;
class STYLE_DOC;

class ARCHIVE : public CArchive {
public:
    ARCHIVE(CDocument* document, CFile* file, UINT mode, int bufferSize = 4096,
            void* buffer = NULL);
    // An archive still open lets go of its file quietly when its buffer can no longer be flushed.
    ~ARCHIVE();

    // The file is a framework memory file.
    static BOOL IsMemFile(CArchive& ar);
    // 1 for a file that is not a memory file; a MEMFILE's word; 0 for another memory file.
    static int IsFullSave(CArchive& ar);
    static int SharesObjects(CArchive& ar);
    static int MemFileOptionB(CArchive& ar);
    // A MEMFILE's option B is set and the old value answered; 1 for a file that is not a memory
    // file (nothing set); 0 for another memory file.
    static int SetMemFileOptionB(CArchive& ar, int value);
    static TARSO_DOC* GetTarsoDoc(CArchive& ar);
    static KGEN_DOC* GetKgenDoc(CArchive& ar);
    static STYLE_DOC* GetStyleDoc(CArchive& ar);
    static BOOL GetFileStatus(CArchive& ar, CFileStatus& status);
    // Storing: the object was already written (or mapped) in this archive. FALSE when loading.
    static BOOL IsStored(CArchive& ar, const CObject* object);

    // Flushes and lets go of the file. When bytes still waiting in a buffer can no longer reach
    // the file (its block was taken away), the file is let go without flushing, the debug trace
    // gets "ARCHIVE::Close avoiding assertion\n", and the loss is raised as the archive's generic
    // exception instead of passing for success.
    void Close();

private:
    // Storing with bytes waiting that cannot reach the file any more.
    BOOL BufferLost();
};

// The total physical memory in bytes.
SIZE_T physical_memory();
// The working-set figure: 0 until set, then 16 MiB.
int set_working_set_limit();
int working_set_limit();
