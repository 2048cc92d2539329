// KEDIT_DOC: the macro editor's document (type 2). Its text lives in its view's edit control, so
// every operation does nothing (or answers 0) without a view. Its file is the raw text; a file that
// begins with the UTF-16 mark is read as UTF-16 and converted to the ANSI code page.
#pragma once
#include "app/TARSO_DOC.h"

class KEDIT_DOC : public TARSO_DOC {
    DECLARE_SERIAL(KEDIT_DOC)
public:
    KEDIT_DOC();

    void Serialize(CArchive& ar) override;
    void DeleteContents() override;
    CRect GetFrameRect() override;
    void GetOpenFilter(CString& text) override;
    BOOL CanCopy(int format) override;
    BOOL CanPaste(int format) override;
    void OnUpdateEditCopy(CCmdUI* cmd) override;
    void OnEditCopy() override;
    void OnUpdateEditCut(CCmdUI* cmd) override;
    void OnEditCut() override;
    void OnUpdateEditPaste(CCmdUI* cmd) override;
    void OnEditPaste() override;

    // Replaces the selection by the text wrapped at 72 characters; with newline a line break
    // follows unless the rest already begins one. An empty text changes nothing.
    void InsertText(const char* text, BOOL newline, BOOL scroll);
    // At the end of the whole text (newline: followed by a line break).
    void AppendText(const char* text, BOOL newline);
    // A line in front of the whole text.
    void PrependLine(const char* text);
    void MoveCaretToEnd();
    void CollapseSelection();
    // count characters from the 1-based position; nothing for a position below 1.
    void SelectRange(int position, int count);
    int GetTextLength();
    int GetText(CString& text);
    // The text of a macro file's bytes: as they stand, or, after the UTF-16 little-endian mark,
    // converted to the ANSI code page (an odd last byte is dropped). Text ends at a zero.
    static CString DecodeFileText(const char* bytes, size_t n);

private:
    class KEDIT_VIEW* EditView() const;
    // The text, its modified mark, and the caret at caret.
    void PutText(const CString& text, int caret, BOOL scroll);
};

// The open macro document of the mode, or null (none until the document manager exists).
KEDIT_DOC* get_macro_doc(int mode);
// The open macro document whose path is the given one (case ignored), or null.
KEDIT_DOC* find_open_macro_doc(const char* path);

// The macro recorder: on while recording and not paused. Off until the macro editor exists.
BOOL macro_recorder_on();
// The recorder's switch, non-zero while it is on; also the store of @recording.
extern int32_t g_macroRecording;
// Puts the text on a new line at the macro document's caret (when_recording: only while the
// recorder is on). A hook lets tests and the editor see the texts.
void RecordCommandText(const char* text, BOOL whenRecording, BOOL scroll);
void RecordText(const char* text);
void set_macro_recorder(BOOL on, void (*sink)(const char* text));
