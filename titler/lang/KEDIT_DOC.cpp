/*
 * Keeps a macro's text in the edit control of its view and moves it between there, the file and
 * the recorder. The inserting methods read the whole text, build a new one in a string and set it
 * back, so the control stays the one lasting copy. Serialize loads and saves that same control,
 * with DecodeFileText turning file bytes into text. RecordCommandText and RecordText hand recorded
 * text to g_sink when one is set and to the macro document otherwise.
 */
#include "lang/KEDIT_DOC.h"

#include <afxapp.h>
#include <afxdoc.h>

#include <afxres.h>
#include <windows.h>

#include <algorithm>
#include <vector>

#include "app/DOC_MANAGER.h"
#include "app/LAYOUT_LIST.h"
#include "lang/KEDIT_VIEW.h"
#include "lang/KStrings.h"
#include "scene/MacroRecording.h"

IMPLEMENT_SERIAL(KEDIT_DOC, TARSO_DOC, 0)

KEDIT_DOC::KEDIT_DOC() { m_docType = 2; }

KEDIT_DOC* get_macro_doc(int mode) { return dynamic_cast<KEDIT_DOC*>(GetDocManager()->FindDoc(2, mode)); }

KEDIT_VIEW* KEDIT_DOC::EditView() const { return dynamic_cast<KEDIT_VIEW*>(GetView()); }

namespace {
CString Wrapped(const char* text) {
    CString wrapped = text ? text : "";
    str_wrap(wrapped, 72);
    return wrapped;
}
}  // namespace

// The caller must have checked the view, as no test is made here. The modified mark is set by hand
// because a multiline edit control sends no EN_CHANGE for SetWindowText. The caret comes last,
// since setting the text resets it.
void KEDIT_DOC::PutText(const CString& text, int caret, BOOL scroll) {
    KEDIT_VIEW* view = EditView();
    SetModified(TRUE);
    view->SetWindowText(text);
    view->GetEditCtrl().SetSel(caret, caret, !scroll);
}

void KEDIT_DOC::InsertText(const char* text, BOOL newline, BOOL scroll) {
    KEDIT_VIEW* view = EditView();
    const CString wrapped = Wrapped(text);
    if (!view || wrapped.IsEmpty())
        return;
    CString whole;
    view->GetWindowText(whole);
    int start = 0, end = 0;
    view->GetEditCtrl().GetSel(start, end);
    const CString rest = whole.Mid(end);
    // With abcdef, a selection from 2 to 4 and XY to insert, the result is abXYef. With newline a
    // break stands before ef, and the caret goes to 2 + 2 + 2 = 6.
    CString result = whole.Left(start) + wrapped;
    if (newline && (rest.IsEmpty() || rest[0] != '\r'))
        result += "\r\n";
    result += rest;
    // The 2 is added even when the rest already began with a break, so the caret then steps over
    // the existing one.
    PutText(result, start + wrapped.GetLength() + (newline ? 2 : 0), scroll);
}

void KEDIT_DOC::AppendText(const char* text, BOOL newline) {
    KEDIT_VIEW* view = EditView();
    if (!view)
        return;
    CString whole;
    view->GetWindowText(whole);
    whole += Wrapped(text);
    if (newline)
        whole += "\r\n";
    SetModified(TRUE);
    view->SetWindowText(whole);
}

// Each call puts its line above the earlier ones, so successive texts end up in reverse order.
void KEDIT_DOC::PrependLine(const char* text) {
    KEDIT_VIEW* view = EditView();
    if (!view)
        return;
    CString whole;
    view->GetWindowText(whole);
    SetModified(TRUE);
    view->SetWindowText(Wrapped(text) + "\r\n" + whole);
}

void KEDIT_DOC::MoveCaretToEnd() {
    if (KEDIT_VIEW* view = EditView()) {
        const int end = view->GetWindowTextLength();
        view->GetEditCtrl().SetSel(end, end, FALSE);
    }
}

void KEDIT_DOC::CollapseSelection() {
    if (KEDIT_VIEW* view = EditView()) {
        int start = 0, end = 0;
        view->GetEditCtrl().GetSel(start, end);
        view->GetEditCtrl().SetSel(end, end, FALSE);
    }
}

// Position 3 with count 4 selects offsets 2 to 6 of the control, which counts from 0.
void KEDIT_DOC::SelectRange(int position, int count) {
    if (KEDIT_VIEW* view = EditView(); view && position >= 1)
        view->GetEditCtrl().SetSel(position - 1, position - 1 + count, FALSE);
}

int KEDIT_DOC::GetTextLength() {
    KEDIT_VIEW* view = EditView();
    return view ? view->GetWindowTextLength() : 0;
}

int KEDIT_DOC::GetText(CString& text) {
    KEDIT_VIEW* view = EditView();
    if (!view)
        return 0;
    view->GetWindowText(text);
    return 1;
}

void KEDIT_DOC::Serialize(CArchive& ar) {
    KEDIT_VIEW* view = EditView();
    if (!view) {
        // Without a window (a document made without frames) only the common header is kept.
        TARSO_DOC::Serialize(ar);
        return;
    }
    if (ar.IsStoring()) {
        CString text;
        view->GetWindowText(text);
        if (!text.IsEmpty())
            ar.Write(static_cast<LPCSTR>(text), static_cast<UINT>(text.GetLength()));
        return;
    }
    CFile* file = ar.GetFile();
    const ULONGLONG n = file ? file->GetLength() : 0;
    // Checked before memory is taken and before n is narrowed to UINT.
    if (n > CEditView::nMaxSize) {
        AfxMessageBox(AFX_IDP_FILE_TOO_LARGE);
        AfxThrowUserException();
    }
    std::vector<char> bytes(static_cast<size_t>(n) + 2, '\0');
    if (n && ar.Read(bytes.data(), static_cast<UINT>(n)) < n)
        AfxThrowArchiveException(CArchiveException::endOfFile);
    const CString text = DecodeFileText(bytes.data(), static_cast<size_t>(n));
    view->SetWindowText(text);
    // The control may take less than it is given. A differing length shows this, and the load
    // fails instead of leaving a cut text that a later save would write back.
    if (view->GetWindowTextLength() != text.GetLength())
        AfxThrowMemoryException();
    view->UnlockBuffer();
}

CString KEDIT_DOC::DecodeFileText(const char* bytes, size_t n) {
    CString text;
    if (n >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        // One slot for each pair of bytes after the mark plus a closing zero: 7 bytes give (7 - 2)
        // / 2 + 1 = 3 slots, so 2 characters, and the last byte is dropped.
        std::vector<WCHAR> wide((n - 2) / 2 + 1, 0);
        for (size_t i = 0; i + 1 < wide.size(); i++)
            wide[i] = static_cast<WCHAR>(static_cast<unsigned char>(bytes[2 + 2 * i]) |
                                         static_cast<unsigned char>(bytes[3 + 2 * i]) << 8);
        const int length = WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, nullptr, 0, nullptr, nullptr);
        // The length counts the closing zero, so 1 means no text.
        if (length > 1) {
            char* out = text.GetBuffer(length);
            WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, out, length, nullptr, nullptr);
            text.ReleaseBuffer();
        }
        return text;
    }
    const size_t end = std::find(bytes, bytes + n, '\0') - bytes;
    return CString(bytes, static_cast<int>(end));
}

void KEDIT_DOC::DeleteContents() {
    if (KEDIT_VIEW* view = EditView())
        view->SetWindowText("");
    TARSO_DOC::DeleteContents();
}

// The title window's place: the layout keeps no other for the macro editor.
CRect KEDIT_DOC::GetFrameRect() { return GetLayoutList()->m_graphicRect; }

void KEDIT_DOC::GetOpenFilter(CString& text) { text = "Text (*.TXT)|*.txt|All Files|*.*|"; }

BOOL KEDIT_DOC::CanCopy(int format) { return format == 1 && EditView() != nullptr; }
BOOL KEDIT_DOC::CanPaste(int format) { return format == 1 && EditView() != nullptr; }

// Without a view both ends stay 0, which disables the command.
void KEDIT_DOC::OnUpdateEditCopy(CCmdUI* cmd) {
    int start = 0, end = 0;
    if (KEDIT_VIEW* view = EditView())
        view->GetEditCtrl().GetSel(start, end);
    cmd->Enable(start != end);
}
void KEDIT_DOC::OnEditCopy() {
    if (KEDIT_VIEW* view = EditView())
        view->OnEditCopy();
}
void KEDIT_DOC::OnUpdateEditCut(CCmdUI* cmd) { OnUpdateEditCopy(cmd); }
void KEDIT_DOC::OnEditCut() {
    if (KEDIT_VIEW* view = EditView())
        view->OnEditCut();
}
void KEDIT_DOC::OnUpdateEditPaste(CCmdUI* cmd) { cmd->Enable(EditView() && IsClipboardFormatAvailable(CF_TEXT)); }
void KEDIT_DOC::OnEditPaste() {
    if (KEDIT_VIEW* view = EditView())
        view->OnEditPaste();
}

KEDIT_DOC* find_open_macro_doc(const char* path) {
    CWinApp* app = AfxGetApp();
    if (!path || !*path || !app || !app->m_pDocManager)
        return nullptr;
    CDocManager* manager = app->m_pDocManager;
    // Neither loop has a step of its own: GetNextDocTemplate and GetNextDoc move the position on.
    // Paths are compared as plain text, so a relative path doesn't match a full one.
    for (POSITION t = manager->GetFirstDocTemplatePosition(); t;) {
        CDocTemplate* docTemplate = manager->GetNextDocTemplate(t);
        for (POSITION d = docTemplate->GetFirstDocPosition(); d;) {
            auto* doc = dynamic_cast<KEDIT_DOC*>(docTemplate->GetNextDoc(d));
            if (doc && doc->GetPathName().CompareNoCase(path) == 0)
                return doc;
        }
    }
    return nullptr;
}

int32_t g_macroRecording = 0;

namespace {
void (*g_sink)(const char*) = nullptr;
}  // namespace

BOOL macro_recorder_on() { return g_macroRecording != 0; }

// The sink is replaced on each call, so a call with a null sink sends the text to the macro
// document again.
void set_macro_recorder(BOOL on, void (*sink)(const char* text)) {
    g_macroRecording = on ? 1 : 0;
    g_sink = sink;
}

// The recorder's text goes into the macro document, made (without taking the activation) when
// none is open, so that nothing recorded is lost.
void RecordCommandText(const char* text, BOOL whenRecording, BOOL scroll) {
    if (!text || !*text)
        return;
    // Held back, or run by a macro, it is not the user's to record.
    if (whenRecording && !IsRecording())
        return;
    if (g_sink)
        g_sink(text);
    else if (KEDIT_DOC* macro = get_macro_doc(2))
        macro->InsertText(text, TRUE, scroll);
}

void RecordText(const char* text) {
    if (!text || !*text)
        return;
    // Unlike RecordCommandText, this doesn't ask whether recording is on, and the text goes to the
    // top of the document, not to the caret.
    if (g_sink)
        g_sink(text);
    else if (KEDIT_DOC* macro = get_macro_doc(2))
        macro->PrependLine(text);
}
