// DOC_MANAGER: the title designer's open documents by type, channel and mode. So far the least
// form undo needs: documents are made by type, found, activated, shown and closed; the views and
// frames come with the windows.
#pragma once
#include <afx.h>

#include <vector>

class TARSO_DOC;

class DOC_MANAGER {
public:
    // The open document of a type (0 the current graphic document, -5 program, -6 preview, else
    // the document type) and mode; null when none.
    static TARSO_DOC* FindDoc(int type, int mode);
    // A new document of the type (1 graphic, 2 macro, 3 style, 6 presets; -5 and -6 graphic on
    // the program and preview channels), recorded for undo; with activate the current one. Null
    // for a type nobody makes.
    static TARSO_DOC* CreateDoc(int type, int channel, int mode, BOOL activate);
    // Makes the document of the type and mode the active one.
    static void ActivateDoc(int type, int mode);
    // Takes an open document in (documents made elsewhere), or lets it go (not freeing it).
    static void Add(TARSO_DOC* doc);
    static void Remove(TARSO_DOC* doc);
    static const std::vector<TARSO_DOC*>& Documents();
    // Closes (frees) every document of the type and channel in the mode (2: any); the number
    // closed. Each is recorded for undo first.
    static int CloseDocs(int type, int channel, int mode);
};

// Bodies of the K commands file_close and view_show: close the documents that match; show (1)
// or hide (0) the view of a type, making its document the active one.
int cmd_file_close(int type, int channel, int mode, int flag);
int cmd_view_show(int type, int channel, int mode, int a, int show);
// Whether the view of a type is shown.
BOOL view_shown(int type);
