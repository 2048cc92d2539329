// TARSO_FRAME: the Macro menu. The macro editor's text is run as a K program, a macro file is
// opened into the editor or run by name, and a K command line typed into a box is run as the user
// would type it. What the K text does reaches undo and the recorder the usual way; Record Macro
// switches the recorder.
#include <afxdlgs.h>

#include <algorithm>
#include <functional>

#include "app/DOC_MANAGER.h"
#include "app/FDIALOG.h"
#include "app/LAYOUT_LIST.h"
#include "app/PREFERENCE.h"
#include "app/STATUS_BAR.h"
#include "app/TARSO_APP.h"
#include "app/TARSO_EXCEPTION.h"
#include "app/TARSO_FRAME.h"
#include "lang/KEDIT_DOC.h"
#include "lang/KEDIT_VIEW.h"
#include "lang/KPlayer.h"
#include "lang/KRegistry.h"
#include "lang/KStrings.h"

namespace {

constexpr char kMacroFilter[] = "Macros (*.txt;*.mcr)|*.txt;*.mcr|All Files|*.*||";

// The macro editor, made when there is none, and shown.
KEDIT_DOC* ShownMacroDoc() {
    KEDIT_DOC* doc = get_macro_doc(0);
    if (!doc)
        doc = dynamic_cast<KEDIT_DOC*>(GetDocManager()->CreateDoc(2, 0, CHANNEL_CURRENT, TRUE));
    if (doc)
        GetLayoutList()->ShowView(2, TRUE, TRUE, CHANNEL_ANY, 1, 0, 0);
    return doc;
}

// Runs K text as the user types it; its errors go to the user as any command's do.
void RunReported(const std::function<void()>& run) {
    try {
        run();
    } catch (CException* e) {
        TARSO_APP::HandleCommandException(e);
        e->Delete();
    }
}

// The box of the command line: one line of K text, the last one offered again.
class COMMAND_LINE_DLG : public FDIALOG {
public:
    enum { IDD = 520, kTextId = 1001 };
    explicit COMMAND_LINE_DLG(CWnd* parent) : FDIALOG(IDD, parent) {}
    CString m_text;

protected:
    BOOL OnInitDialog() override {
        FDIALOG::OnInitDialog();
        SetDlgItemText(kTextId, m_text);
        if (CWnd* edit = GetDlgItem(kTextId)) {
            edit->SetFocus();
            edit->SendMessage(EM_SETSEL, 0, -1);
        }
        return FALSE;
    }
    void OnOK() override {
        GetDlgItemText(kTextId, m_text);
        FDIALOG::OnOK();
    }
};

}  // namespace

void TARSO_FRAME::OnRunMacro() {
    KEDIT_DOC* doc = get_macro_doc(0);
    if (auto* view = doc ? dynamic_cast<KEDIT_VIEW*>(doc->GetView()) : nullptr)
        view->RunText();
}

void TARSO_FRAME::OnUpdateRunMacro(CCmdUI* cmd) {
    KEDIT_DOC* doc = get_macro_doc(0);
    cmd->Enable(doc && doc->GetTextLength() > 0);
}

void TARSO_FRAME::OnOpenMacro() {
    CFileDialog dialog(TRUE, "txt", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kMacroFilter, this);
    const CString folder = GetPreference()->GetDocDirectory(2);
    dialog.m_ofn.lpstrInitialDir = folder;
    if (dialog.DoModal() != IDOK)
        return;
    KEDIT_DOC* doc = ShownMacroDoc();
    if (doc && doc->OnOpenDocument(dialog.GetPathName()))
        doc->SetPathName(dialog.GetPathName(), FALSE);
}

void TARSO_FRAME::OnRunMacroFile() {
    CFileDialog dialog(TRUE, "txt", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kMacroFilter, this);
    const CString folder = GetPreference()->GetDocDirectory(2);
    dialog.m_ofn.lpstrInitialDir = folder;
    if (dialog.DoModal() != IDOK)
        return;
    const CString path = dialog.GetPathName();
    RunReported([&] {
        if (!run_macro_file(path)) {
            CString message;
            format_string_id(message, 2138, static_cast<LPCSTR>(path));
            AfxMessageBox(message);
        }
    });
}

void TARSO_FRAME::OnCommandLine() {
    static CString last;
    COMMAND_LINE_DLG dialog(this);
    dialog.m_text = last;
    if (dialog.DoModal() != IDOK)
        return;
    last = dialog.m_text;
    GetDocManager()->ActivateDoc(-2, 1);
    RunReported([&] { run_command_line(last); });
}

// The recorder writes into the macro editor, which the recorder makes when none is open.
void TARSO_FRAME::OnRecordMacro() { g_macroRecording = macro_recorder_on() ? 0 : 1; }

void TARSO_FRAME::OnUpdateRecordMacro(CCmdUI* cmd) { cmd->SetCheck(macro_recorder_on() ? 1 : 0); }

void TARSO_FRAME::SizeStatusPanes() {
    CClientDC dc(&m_statusBar);
    // Measured in the font the bar draws with: its own, or the GUI font until it is given one.
    CFont* font = m_statusBar.GetFont();
    CFont* old = font ? dc.SelectObject(font) : static_cast<CFont*>(dc.SelectStockObject(DEFAULT_GUI_FONT));
    auto widest = [&](std::initializer_list<CString> texts) {
        int width = 0;
        for (const CString& text : texts)
            width = std::max<int>(width, dc.GetTextExtent(text).cx);
        return width;
    };
    auto text = [](UINT id) {
        CString s;
        load_string(s, id);
        return s;
    };
    // The texts each pane shows: the cursor in pixels (row and column) or in world units, the
    // nudge steps, the typing mode.
    CString pixels;
    format_string_id(pixels, 2049, 9999, 9999);
    const struct {
        UINT id;
        int width;
    } panes[] = {
        {34130, widest({pixels, CString("X: -99.999 Y: -99.999")})},
        {34129, widest({text(2046), text(2047)})},
        {34131, widest({text(2437), text(2438)})},
    };
    if (old)
        dc.SelectObject(old);
    for (const auto& pane : panes) {
        const int index = m_statusBar.CommandToIndex(pane.id);
        if (index < 0)
            continue;
        UINT id = 0, style = 0;
        int width = 0;
        m_statusBar.GetPaneInfo(index, id, style, width);
        m_statusBar.SetPaneInfo(index, id, style, std::max(width, pane.width));
    }
    // The message pane asks for a quarter of the screen, which on a large screen leaves the
    // panes after it no room in the frame a designer first opens with (654 pixels); it stretches
    // over whatever they leave instead.
    UINT id = 0, style = 0;
    int width = 0;
    m_statusBar.GetPaneInfo(0, id, style, width);
    m_statusBar.SetPaneInfo(0, id, style, 0);
}
