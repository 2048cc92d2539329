// The make-file panel of the make-movie window (dialog template 815). Until file output joins, it
// keeps its output file name and counts format resets.
#pragma once
#include "output/Conformer.h"

class FileConformer : public Conformer {
    DECLARE_DYNAMIC(FileConformer)
public:
    enum { IDD = 815 };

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
