// The album page of the still images and title files of one folder (template 804): one clip per
// picture, on track 1 with the graphic duration, ordered by file name. The folder is kept in the
// "Graphic file" preference.
#pragma once
#include "shell/XDC.h"
#include "views/Album.h"

class GraphicAlbum : public Album {
    DECLARE_DYNAMIC(GraphicAlbum)
public:
    explicit GraphicAlbum(CWnd* parent = NULL);
    ~GraphicAlbum() override;

    BOOL OnInitDialog() override;
    // Shows the folder of the path on page 0; with select, selects the clip of that file.
    void OpenFolder(const CString& path, BOOL select);
    // Remembers the path and shows its folder in the label (string 50215 when empty).
    void SetFolder(const CString& path);
    // Rebuilds the list from the folder of the path: pictures that load, and title files.
    void Fill(const CString& path);
    void ApplyGraphicDuration();
    // Selects the entry of the "Graphic file" preference, when the album holds it.
    void SelectCurrent();
    CString GetFolderText() const { return m_folderText; }

protected:
    // The open button: a file dialog, then an undoable open of the chosen file's folder.
    void OnOpen();
    DECLARE_MESSAGE_MAP()

private:
    XStatic m_folderLabel;
    DibButton m_openButton;
    CString m_folderText;
};

// The library's title and image album, created when missing; null without a library.
GraphicAlbum* GetGraphicAlbum();
