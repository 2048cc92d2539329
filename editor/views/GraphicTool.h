// The toolbox panel for still pictures and titles (dialog template 1075): without a graphic clip
// under the player it makes new titles on the video or the graphic track; with one it shows the
// picture and opens the title designer on it.
#pragma once
#include "shell/DibButton.h"
#include "shell/SmallDialogs.h"
#include "shell/XDC.h"
#include "views/TrimmerTool.h"

class GraphicTool : public TrimmerTool {
    DECLARE_DYNAMIC(GraphicTool)
public:
    enum { IDD = 1075, idCaption = 1910, idNewOverlayTitle = 1892, idNewTitle = 1891, idEditTitle = 1893,
           idPicture = 1890 };

    explicit GraphicTool(CWnd* parent = NULL);

    int GetToolType() override { return 3; }
    void UpdateControls() override;

    DibButton& GetButton(UINT id);
    PiconWnd& GetPicture() { return m_picture; }
    XStatic& GetCaption() { return m_caption; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnNewTitle();
    afx_msg void OnNewOverlayTitle();
    afx_msg void OnEditTitle();
    DECLARE_MESSAGE_MAP()

    XStatic m_caption;
    DibButton m_newOverlayTitle;
    DibButton m_newTitle;
    DibButton m_editTitle;
    PiconWnd m_picture;
};
