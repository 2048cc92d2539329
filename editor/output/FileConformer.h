// The make-file conformer window (template 815). Until tape and file output join, it keeps its
// output file name, counts format resets and counts the make, pause and cancel requests.
#pragma once
#include "output/Conformer.h"

class FileConformer : public Conformer {
public:
    FileConformer();
    ~FileConformer() override;

    // Back to the defaults of the make-file movie format.
    void ResetFormat() { m_nResets++; }
    // The output file from the settings' output folder and the movie's name.
    void SetOutputFile(const char* movieFile);

    void OnMake() override { m_nMakes++; }
    void OnPause() override { m_nPauses++; }
    void OnCancel() override { m_nCancels++; }

    CString m_outputFile;
    int m_nResets = 0;
};

// With create 0, the make-file window when it exists, else null.
FileConformer* GetFileConformer(int create);
