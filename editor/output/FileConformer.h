// The make-file conformer window. Until tape and file output join, it keeps its output file name
// and counts format resets.
#pragma once
#include <afxwin.h>

class FileConformer : public CWnd {
public:
    FileConformer();
    ~FileConformer() override;

    // Back to the defaults of the make-file movie format.
    void ResetFormat() { m_nResets++; }
    // The output file from the settings' output folder and the movie's name.
    void SetOutputFile(const char* movieFile);

    CString m_outputFile;
    int m_nResets = 0;
};

// With create 0, the make-file window when it exists, else null.
FileConformer* GetFileConformer(int create);
