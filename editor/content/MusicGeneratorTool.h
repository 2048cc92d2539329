// The toolbox's music generator (dialog template 1014), a trimmer tool for generated-music clips. Its
// library, style and song lists join with the music kit; until then it edits the clip's duration and
// comment.
#pragma once
#include "views/TrimmerTool.h"

class MusicGeneratorTool : public TrimmerTool {
    DECLARE_DYNAMIC(MusicGeneratorTool)
public:
    enum { IDD = 1014 };

    explicit MusicGeneratorTool(CWnd* parent = NULL);
    int GetToolType() override { return 8; }

protected:
    BOOL OnInitDialog() override;
};
