// COleInsertDialog: the insert-object dialog. No object server exists in this system, so the
// dialog has nothing to offer: it answers what a test scripted (cancel otherwise), and making the
// chosen object always fails.
#include <mutex>

#include "FrameInternal.h"
#include "afxole.h"

IMPLEMENT_DYNAMIC(COleInsertDialog, CObject)

namespace {

struct InsertAnswer {
    int nResult = IDCANCEL;
    UINT nSelectionType = COleInsertDialog::createNewItem;
    CString strPathName;
};

std::mutex& AnswerLock() {
    static std::mutex m;
    return m;
}

InsertAnswer& Answer() {
    static InsertAnswer answer;
    return answer;
}

}  // namespace

namespace plat::mfc {

void SetInsertObjectAnswer(int nResult, UINT nSelectionType, LPCTSTR lpszPathName) {
    std::lock_guard<std::mutex> guard(AnswerLock());
    Answer().nResult = nResult;
    Answer().nSelectionType = nSelectionType;
    Answer().strPathName = lpszPathName ? lpszPathName : "";
}

}  // namespace plat::mfc

COleInsertDialog::COleInsertDialog(DWORD dwFlags, CWnd* pParentWnd)
    : m_dwFlags(dwFlags),
      m_pParentWnd(pParentWnd),
      m_nSelectionType(createNewItem),
      m_clsid(CLSID_NULL),
      m_dwDrawAspect(DVASPECT_CONTENT) {}

COleInsertDialog::~COleInsertDialog() = default;

INT_PTR COleInsertDialog::DoModal() {
    InsertAnswer answer;
    {
        std::lock_guard<std::mutex> guard(AnswerLock());
        answer = Answer();
    }
    if (answer.nResult != IDOK)
        return IDCANCEL;
    m_nSelectionType = answer.nSelectionType;
    m_strPathName = answer.strPathName;
    return IDOK;
}

BOOL COleInsertDialog::CreateItem(COleClientItem*) {
    // Neither a new object nor one from a file can be made without a server.
    return FALSE;
}
