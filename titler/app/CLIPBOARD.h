// CLIPBOARD: titles, styles, fonts, looks, tab lists, details, colours and shaders travel between
// documents and program instances through the system clipboard in private formats, each a length
// word and an archive written by the document, always beside plain text. Opens nest, so that
// operations which call each other share one open clipboard; the last close lets go of the blocks
// and closes the system clipboard. The document kind decides what it copies and pastes; the
// commands copy, cut and paste move the data.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

class TARSO_DOC;

struct CLIPBOARD_FORMAT {
    int id;
    const char* name;  // registered name; null for plain text and the end row
    UINT menuWord;     // string id of the format's word in the Edit menu; 0 for none
};

// Searched in this order; ends with the row of id 0. Id 1 is the system's plain text.
extern const CLIPBOARD_FORMAT clipboard_formats[10];

class CLIPBOARD {
public:
    CLIPBOARD() = default;
    ~CLIPBOARD();
    CLIPBOARD(const CLIPBOARD&) = delete;
    CLIPBOARD& operator=(const CLIPBOARD&) = delete;

    // Counts up; the system clipboard is opened for the main frame's window when not yet open.
    void Open();
    // Counts down; the last close (or one too many) lets go of the read and write blocks and
    // closes the system clipboard.
    void Close();
    BOOL IsOpen() const { return m_opened != 0; }
    // The data of the format, locked until the next GetData or the last close; none when the
    // clipboard is not open or has no such data. size gets the block's size.
    void* GetData(int id, size_t* size = nullptr);
    // Whether data of a private format is present.
    BOOL HasPrivateData();
    // A shareable block of that size, locked, held until SetData gives it to the clipboard.
    void* AllocWrite(size_t bytes);
    void SetData(int id);
    void Empty();
    // The system's format of an id: 1 stays plain text, the others are registered by name.
    static UINT RegisterFormat(int id);
    // The row of the id, or the end row.
    static const CLIPBOARD_FORMAT& FormatRow(int id);

    // Writes the clipboard's target document's data of the format (cut: and removes it); 0.
    int CopyToClipboard(int id, int cut);
    // The best format the target document accepts, pasted; the document's answer.
    int PasteFromClipboard(const char* text);

    int m_openCount = 0;
    int m_opened = 0;
    HGLOBAL m_readBlock = nullptr;
    HGLOBAL m_writeBlock = nullptr;

private:
    // The work with the clipboard open under the wait cursor; 0 when it cannot be opened.
    template <class Work>
    int WhileOpen(Work work);
    int Copy(TARSO_DOC* doc, int id, int cut);
    int Paste(TARSO_DOC* doc, const char* text);
};

// The application's clipboard.
CLIPBOARD* GetClipboard();
// The application's clipboard closed once, as unwinding does.
void ReleaseClipboard();

// Bodies of the K commands copy, cut and paste; their target is the last active document other
// than presets.
void cmd_copy(int what);
void cmd_cut(int what);
void cmd_paste(const char* text);
// The same run from code as a user's command (recorded for undo and macros) with the flags.
intptr_t perform_copy(int flags, int what);
intptr_t perform_cut(int flags, int what);
intptr_t perform_paste(int flags, const char* text);
void register_clipboard_commands();
