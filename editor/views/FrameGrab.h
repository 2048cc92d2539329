// What the frame grabber tool does with the box's pictures: grabbing (live or after winding the
// source deck), the gamma correction of the grabbed luma, saving the picture as a file and putting
// it into the movie as a still clip. The tool's window holds one and routes its commands here:
// 1880 to OnInsertFrame, 1882 to OnSaveFrame.
#pragma once
#include <afx.h>

#include <vector>

#include "model/Dib.h"
#include "model/RefPtr.h"
#include "model/Timecode.h"

class CWnd;

// The resource text with its one "%s" replaced by the argument (the text is not used as a format).
CString InsertText(const CString& text, const CString& argument);

class FrameGrab {
public:
    enum { kInsertCommand = 1880, kSaveCommand = 1882 };

    FrameGrab();

    // Winds the source deck to the timecode in a progress dialog, then grabs into the grabbed
    // picture; a cancelled or failed seek drops the picture. The deck is stopped afterwards.
    void GrabFromTape(Timecode timecode);
    // Grabs a frame (or the thumbnail, with picon set) into the picture under the box's lock and
    // corrects its gamma; the box's read result, 0 without a box.
    int GrabFrame(Dib* picture, int picon);

    void BuildGammaTable();
    // Corrects the luma of a 24-bit picture with the settings' gamma.
    void ApplyGamma(Dib* picture);

    // Both do nothing without a grabbed picture.
    void OnInsertFrame();
    void OnSaveFrame(CWnd* owner = NULL);

    // The part of a save after the dialog: scales to the chosen size (0: 320 x 240, 2: 1500 x 1125,
    // otherwise 640 x 480), completes a name without extension from the filter string and writes
    // the file. TRUE when written.
    BOOL SaveGrabbedFrame(CString path, int filterIndex, int sizeChoice, const CString& filter);
    // The four characters that follow the index-th "|*" of a filter string ("name|*.bmp|..."), or
    // "" when the string has fewer patterns or the pattern has a wildcard there.
    static CString ExtensionFromFilter(const CString& filter, int index);

    RefPtr<Dib> m_pPicture;     // the last grabbed frame, 24 bits; null when none
    int m_nSaveFilterIndex = 0;  // 1-based, as the save dialog reports it
    int m_nSingleField = 0;
    double m_dGamma = -1.0;      // the gamma the table was built for
    BYTE m_gammaTable[256] = {};
    CString m_lastSavedPath;

private:
    std::vector<BYTE> m_rowBuffer;
};
