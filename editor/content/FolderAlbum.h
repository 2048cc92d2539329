// What the albums that show the files of one folder share: the folder label and open button on
// their page, the label's text, and the walk over the folder's files.
#pragma once
#include <functional>

#include "shell/XDC.h"
#include "views/Album.h"

// Places the folder label (labelId) over the album's tape-album slot and the open button
// (buttonId) where the layout puts the graphic album's open button.
void CreateFolderControls(Album* album, XStatic& label, UINT labelId, DibButton& button, UINT buttonId);

// The folder of the path without its last backslash; the string emptyId for an empty path.
CString FolderLabelText(const CString& path, UINT emptyId);

// Calls visit with the full path and the extension of every file (not folder) in the folder of
// the path. FALSE, having visited nothing, for an empty path (it names no folder, not the working
// folder) or a folder that cannot be searched.
BOOL ForEachFolderFile(const CString& path,
                       const std::function<void(const CString& full, const CString& extension)>& visit);
