/*
 * Moves document data to and from the system clipboard and feeds the Edit menu. A menu handler
 * asks the document for a format id and runs a K command through perform_cmd; the command body
 * reaches CopyToClipboard or PasteFromClipboard, which find the target document and let it write
 * or read an archive held in a MEMFILE. These calls share one CLIPBOARD object and its open count,
 * so each Open must be paired with a Close. GetData and SetData need the clipboard open, and a
 * block from AllocWrite stays with the object until SetData hands it over.
 */
#include "app/CLIPBOARD.h"

#include <afxapp.h>
#include <afxcmd.h>

#include <cstring>

#include "app/DOC_MANAGER.h"
#include "app/TARSO_DOC.h"
#include "app/TARSO_FRAME.h"
#include "lang/ARCHIVE.h"
#include "lang/KBindings.h"
#include "lang/KPlayer.h"
#include "lang/KStrings.h"
#include "lang/KVAL.h"
#include "lang/MEMFILE.h"
#include "render/KGEN_DOC.h"

// The order is a ranking: the searches for a copy or paste format take the first row that fits, so
// plain text, id 1, stands behind the private formats and wins only when none of them does. The
// row of id 0 must stay last, since the loops stop there and not at the array's size.
const CLIPBOARD_FORMAT clipboard_formats[10] = {
    {2, "VEXA_GRAPHIC", 0},   {3, "VEXA_STYLE", 1614}, {4, "VEXA_FONT", 1615},   {5, "VEXA_LOOK", 1616},
    {6, "VEXA_TABLIST", 1617}, {7, "VEXA_DETAIL", 1618}, {10, "VEXA_COLOR", 1707}, {11, "VEXA_SHADER", 1708},
    {1, nullptr, 0},          {0, nullptr, 0}};

namespace {

const UINT kCopyFailedPrompt = 1622;

// Keeps one open of the clipboard for a scope.
class OpenClipboardScope {
public:
    explicit OpenClipboardScope(CLIPBOARD* clipboard) : m_clipboard(clipboard) { m_clipboard->Open(); }
    // Runs on each way out of the scope, an exception included, and also after a failed open,
    // because Open has counted that one too.
    ~OpenClipboardScope() { m_clipboard->Close(); }
    OpenClipboardScope(const OpenClipboardScope&) = delete;
    OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;

private:
    CLIPBOARD* m_clipboard;
};

// The document copy, cut and paste work on: the last active one other than presets.
TARSO_DOC* ClipboardTarget() { return GetDocManager()->FindDoc(-3, 0); }

}  // namespace

CLIPBOARD* GetClipboard() {
    static CLIPBOARD clipboard;
    return &clipboard;
}

void ReleaseClipboard() { GetClipboard()->Close(); }

CLIPBOARD::~CLIPBOARD() {
    // However many opens are outstanding, a single Close has to do the whole cleanup, so the count
    // is brought to 1 first.
    if (m_openCount > 0) {
        m_openCount = 1;
        Close();
    }
}

const CLIPBOARD_FORMAT& CLIPBOARD::FormatRow(int id) {
    const CLIPBOARD_FORMAT* row = clipboard_formats;
    // An unknown id ends on the row of id 0, whose null name and zero menuWord tell the callers
    // that there is no such format.
    while (row->id != 0 && row->id != id)
        row++;
    return *row;
}

UINT CLIPBOARD::RegisterFormat(int id) {
    if (id == 1)
        return CF_TEXT;
    const CLIPBOARD_FORMAT& row = FormatRow(id);
    // Windows returns the same number for the same name in each program of a session, which lets
    // two instances exchange data. An unknown id gives 0.
    return row.name ? RegisterClipboardFormatA(row.name) : 0;
}

void CLIPBOARD::Open() {
    m_openCount++;
    // The count has risen even if the system refuses the open. m_opened then stays 0, so a nested
    // Open tries again.
    if (!m_opened) {
        TARSO_FRAME* frame = GetMainFrame();
        m_opened = OpenClipboard(frame ? frame->m_hWnd : nullptr) ? 1 : 0;
    }
}

void CLIPBOARD::Close() {
    const int before = m_openCount--;
    // From 2 to 1 nothing more happens. From 1 to 0, or from 0 to -1 after one close too many, the
    // cleanup below runs and the count ends at 0.
    if (before != 1 && m_openCount >= 0)
        return;
    m_openCount = 0;
    // The read block belongs to the system clipboard and is only unlocked. A write block still
    // held here was not handed over, so it is freed as well.
    if (m_readBlock) {
        GlobalUnlock(m_readBlock);
        m_readBlock = nullptr;
    }
    if (m_writeBlock) {
        GlobalUnlock(m_writeBlock);
        GlobalFree(m_writeBlock);
        m_writeBlock = nullptr;
    }
    if (m_opened) {
        CloseClipboard();
        m_opened = 0;
    }
}

void* CLIPBOARD::GetData(int id, size_t* size) {
    if (size)
        *size = 0;
    if (!m_opened)
        return nullptr;
    // One read lock is held at a time: a pointer from an earlier GetData must not be used after
    // this call.
    if (m_readBlock) {
        GlobalUnlock(m_readBlock);
        m_readBlock = nullptr;
    }
    const UINT format = RegisterFormat(id);
    HGLOBAL block = format ? static_cast<HGLOBAL>(GetClipboardData(format)) : nullptr;
    void* data = block ? GlobalLock(block) : nullptr;
    if (!data)
        return nullptr;
    m_readBlock = block;
    // GlobalSize can be larger than the size asked for at allocation, which is why the private
    // formats carry their own length word.
    if (size)
        *size = GlobalSize(block);
    return data;
}

BOOL CLIPBOARD::HasPrivateData() {
    OpenClipboardScope open(this);
    for (const CLIPBOARD_FORMAT* row = clipboard_formats; row->id != 0; row++)
        if (row->id != 1 && IsClipboardFormatAvailable(RegisterFormat(row->id)))
            return TRUE;
    return FALSE;
}

void* CLIPBOARD::AllocWrite(size_t bytes) {
    // A block that was allocated but not passed to SetData is dropped here, so a second AllocWrite
    // in a row replaces the first.
    if (m_writeBlock) {
        GlobalUnlock(m_writeBlock);
        GlobalFree(m_writeBlock);
    }
    m_writeBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes);
    return m_writeBlock ? GlobalLock(m_writeBlock) : nullptr;
}

void CLIPBOARD::SetData(int id) {
    if (!m_writeBlock)
        return;
    GlobalUnlock(m_writeBlock);
    // The clipboard owns the block from here.
    SetClipboardData(RegisterFormat(id), m_writeBlock);
    // Cleared so that neither Close nor the next AllocWrite frees memory that was given away.
    m_writeBlock = nullptr;
}

void CLIPBOARD::Empty() {
    OpenClipboardScope open(this);
    EmptyClipboard();
}

template <class Work>
int CLIPBOARD::WhileOpen(Work work) {
    CWaitCursor wait;
    OpenClipboardScope open(this);
    if (!m_opened) {
        debug_printf("Could not open clipboard\n");
        return 0;
    }
    return work();
}

int CLIPBOARD::CopyToClipboard(int id, int cut) {
    TARSO_DOC* doc = ClipboardTarget();
    if (!doc || !doc->CanCopy(id))
        return 0;
    return WhileOpen([&] { return Copy(doc, id, cut); });
}

int CLIPBOARD::Copy(TARSO_DOC* doc, int id, int cut) {
    // The document writes into memory first, and the clipboard is emptied only after that has
    // succeeded. A refused or failed copy therefore leaves the earlier clipboard contents in
    // place.
    MEMFILE file(MEMFILE_GROW);
    file.SetSharing(1);
    CString text;
    BOOL copied = FALSE;
    try {
        ThroughDocArchive(doc, &file, CArchive::store,
                          [&](CArchive& ar) { copied = doc->CopyToArchive(id, cut, ar, text); });
    } catch (CException* e) {
        KGEN_DOC* current = FindCurrentKgenDoc();
        (current ? static_cast<TARSO_DOC*>(current) : doc)->ReportSaveLoadException("", e, TRUE, kCopyFailedPrompt);
        e->Delete();
        return 0;
    }
    if (!copied)
        return 0;
    Empty();
    const uint32_t length = static_cast<uint32_t>(file.GetLength());
    // The private block is a 4-byte length followed by the archive, so 100 archive bytes take 104.
    if (auto* block = static_cast<BYTE*>(AllocWrite(static_cast<size_t>(length) + 4))) {
        std::memcpy(block, &length, 4);
        file.SeekToBegin();
        file.Read(block + 4, length);
        SetData(id);
    }
    str_wrap(text, 72);
    // SetData has let go of the private block, so this allocation starts afresh. The extra byte
    // holds the closing zero of the text.
    if (auto* block = static_cast<char*>(AllocWrite(static_cast<size_t>(text.GetLength()) + 1))) {
        std::memcpy(block, static_cast<LPCSTR>(text), static_cast<size_t>(text.GetLength()) + 1);
        SetData(1);
    }
    return 0;
}

int CLIPBOARD::PasteFromClipboard(const char* text) {
    TARSO_DOC* doc = ClipboardTarget();
    if (!doc)
        return 0;
    return WhileOpen([&] { return Paste(doc, text); });
}

int CLIPBOARD::Paste(TARSO_DOC* doc, const char* text) {
    const int id = doc->GetPasteFormat(text && *text);
    if (id == 0)
        return 0;
    size_t size = 0;
    if (id == 1) {
        const char* plain = static_cast<const char*>(GetData(1, &size));
        if (!plain)
            return 0;
        // The text ends at its zero, or at the end of its block.
        const size_t length = strnlen(plain, size);
        return doc->PasteText(CString(plain, static_cast<int>(length)));
    }
    const BYTE* block = static_cast<const BYTE*>(GetData(id, &size));
    if (!block)
        return 0;
    uint32_t length = 0;
    // A block shorter than 4 bytes leaves the length at 0 and is refused by the size test below,
    // which comes first because size - 4 is unsigned and would wrap. A length of 100 passes with a
    // block of 104 bytes and fails with one of 103.
    if (size >= 4)
        std::memcpy(&length, block, 4);
    // Another program's block whose length word passes its size is refused.
    if (size < 4 || length > size - 4) {
        debug_printf("Clipboard data of format %d is damaged\n", id);
        return 0;
    }
    MEMFILE file(MEMFILE_GROW);
    file.SetSharing(1);
    file.Write(block + 4, length);
    file.SeekToBegin();
    BOOL pasted = FALSE;
    ThroughDocArchive(doc, &file, CArchive::load, [&](CArchive& ar) { pasted = doc->PasteFromArchive(id, ar); });
    return pasted;
}

// ---- the documents' part -------------------------------------------------------------------------------

BOOL TARSO_DOC::CanCopy(int) { return FALSE; }

// The base answers refuse each format, so GetCopyFormat and GetPasteFormat give 0 and the Edit
// entries stay disabled.
BOOL TARSO_DOC::CanPaste(int) { return FALSE; }

BOOL TARSO_DOC::CopyToArchive(int, BOOL, CArchive&, CString&) { return FALSE; }

BOOL TARSO_DOC::PasteFromArchive(int, CArchive&) { return FALSE; }

BOOL TARSO_DOC::PasteText(const char*) { return FALSE; }

int TARSO_DOC::GetCopyFormat() {
    OpenClipboardScope open(GetClipboard());
    for (const CLIPBOARD_FORMAT* row = clipboard_formats; row->id != 0; row++)
        if (CanCopy(row->id))
            return row->id;
    return 0;
}

int TARSO_DOC::QueryCopyFormat() { return GetCopyFormat(); }

int TARSO_DOC::GetPasteFormat(BOOL) {
    OpenClipboardScope open(GetClipboard());
    // A row must pass both tests: its data lies on the clipboard and this document accepts it.
    for (const CLIPBOARD_FORMAT* row = clipboard_formats; row->id != 0; row++)
        if (IsClipboardFormatAvailable(CLIPBOARD::RegisterFormat(row->id)) && CanPaste(row->id))
            return row->id;
    return 0;
}

namespace {
// "<verb>[ <format's word>]<tail>" for the Edit menu.
CString EditMenuText(UINT verb, int id, UINT tail) {
    CString text, part;
    load_string(text, verb);
    // Id 2 has no menu word, so its text is the verb followed directly by the tail.
    if (const UINT word = CLIPBOARD::FormatRow(id).menuWord) {
        load_string(part, word);
        text += " " + part;
    }
    load_string(part, tail);
    return text + part;
}
}  // namespace

void TARSO_DOC::OnUpdateEditCopy(CCmdUI* cmd) {
    const int id = GetCopyFormat();
    cmd->SetText(EditMenuText(1514, id, 1712));
    cmd->Enable(CanCopy(id));
}

void TARSO_DOC::OnUpdateEditCut(CCmdUI* cmd) {
    const int id = QueryCopyFormat();
    cmd->SetText(EditMenuText(1513, id, 1711));
    cmd->Enable(CanCopy(id));
}

void TARSO_DOC::OnUpdateEditPaste(CCmdUI* cmd) {
    const int id = GetPasteFormat(FALSE);
    cmd->SetText(EditMenuText(1515, id, 1713));
    cmd->Enable(id != 0);
}

void TARSO_DOC::OnEditCopy() {
    if (const int id = GetCopyFormat())
        perform_copy(PA_USER, id);
}

void TARSO_DOC::OnEditCut() {
    if (const int id = GetCopyFormat())
        perform_cut(PA_USER, id);
}

void TARSO_DOC::OnEditPaste() { perform_paste(PA_USER, ""); }

// ---- the commands ------------------------------------------------------------------------------------------

void cmd_copy(int what) { GetClipboard()->CopyToClipboard(what, FALSE); }

void cmd_cut(int what) { GetClipboard()->CopyToClipboard(what, TRUE); }

void cmd_paste(const char* text) { GetClipboard()->PasteFromClipboard(text); }

namespace {
intptr_t PerformWhat(int flags, void (*body)(int), int what) {
    // The address handed on is that of the plain command body, the same one kClipboardBindings
    // lists beside the wrapper; the argument travels as a KVAL.
    KVAL args[1];
    kval_set_int(what, &args[0]);
    return perform_cmd(flags, reinterpret_cast<const void*>(body), args, 1);
}
}  // namespace

intptr_t perform_copy(int flags, int what) { return PerformWhat(flags, cmd_copy, what); }

intptr_t perform_cut(int flags, int what) { return PerformWhat(flags, cmd_cut, what); }

intptr_t perform_paste(int flags, const char* text) {
    KVAL args[1];
    // A null text becomes an empty one, which Paste treats as no text given.
    kval_set_string(text ? text : "", &args[0]);
    return perform_cmd(flags, reinterpret_cast<const void*>(&cmd_paste), args, 1);
}

namespace {

int cmd_copy_wrapper(KVAL* a, int) {
    cmd_copy(kval_int(&a[0]));
    return 0;
}

int cmd_cut_wrapper(KVAL* a, int) {
    cmd_cut(kval_int(&a[0]));
    return 0;
}

int cmd_paste_wrapper(KVAL* a, int) {
    cmd_paste(kval_chars(&a[0]));
    return 0;
}

#define ROUTINE(fn) reinterpret_cast<const void*>(&fn)
// Each row ties a command word to the wrapper that unpacks its KVAL arguments and to the body the
// perform functions name. The row of nulls ends the table.
const K_BINDING kClipboardBindings[] = {{"copy", cmd_copy_wrapper, ROUTINE(cmd_copy), nullptr},
                                        {"cut", cmd_cut_wrapper, ROUTINE(cmd_cut), nullptr},
                                        {"paste", cmd_paste_wrapper, ROUTINE(cmd_paste), nullptr},
                                        {nullptr, nullptr, nullptr, nullptr}};
#undef ROUTINE

}  // namespace

void register_clipboard_commands() { k_plug_commands(kClipboardBindings); }
