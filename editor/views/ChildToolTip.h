// Answering the tool-tip requests of a panel whose tools are its child controls, named by their
// window handles.
#pragma once
#include <afxwin.h>

// Clears the request's result; TRUE when tool tips are on and the tool is named by a window.
BOOL ChildToolTipWanted(NMHDR* header, LRESULT* result);
// The control id of the child window the request names.
UINT ChildToolTipId(NMHDR* header);
// Copies the text into the request's own buffer (80 characters, a longer tip is cut to fit);
// FALSE for no text.
BOOL AnswerToolTip(NMHDR* header, const CString& text);

// The whole answer: textOf gives the tip of a control id, an empty text for none.
template <class TextOf>
BOOL AnswerChildToolTip(NMHDR* header, LRESULT* result, TextOf textOf) {
    if (!ChildToolTipWanted(header, result))
        return FALSE;
    return AnswerToolTip(header, textOf(ChildToolTipId(header)));
}
