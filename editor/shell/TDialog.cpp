#include "shell/TDialog.h"

#include "shell/MessageLog.h"

IMPLEMENT_DYNAMIC(TDialog, CDialog)

BEGIN_MESSAGE_MAP(TDialog, CDialog)
    ON_MESSAGE(WM_CAPTION_CANCEL, TDialog::OnCaptionCancel)
END_MESSAGE_MAP()

TDialog::TDialog(UINT templateId, CWnd* parent)
    : CDialog(templateId, parent), m_pParent(parent), m_pCaptionPainter(NULL) {}

TDialog::~TDialog() { delete m_pCaptionPainter; }

void TDialog::DoDataExchange(CDataExchange*) {}

BOOL TDialog::OnInitDialog() {
    BOOL result = CDialog::OnInitDialog();
    delete m_pCaptionPainter;
    m_pCaptionPainter = new CaptionPainter;
    if (!m_pCaptionPainter->Install(this)) {
        LogMessage("TDialog::OnInitDialog -- Could not initialize caption painter\n");
        delete m_pCaptionPainter;
        m_pCaptionPainter = NULL;
    }
    return result;
}

LRESULT TDialog::OnCaptionCancel(WPARAM, LPARAM) {
    EndDialog(IDCANCEL);
    return 0;
}
