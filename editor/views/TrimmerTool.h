// The toolbox's clip trimming tool (a media tool is one too): its edit position and the seek of
// its own playee. Until the tools join, it keeps the position and counts refreshes.
#pragma once
#include <afxwin.h>

#include "model/Timecode.h"

class TrimmerTool : public CWnd {
public:
    TrimmerTool() = default;

    void SetPosition(Timecode position) { m_position = position; }
    void RefreshAndSeek() { m_nRefreshes++; }

    Timecode m_position = 0;
    int m_nRefreshes = 0;
};
