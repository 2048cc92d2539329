// Property sheets built by the framework: wizards stepping Back and Next with the buttons each
// page asks for, pages that refuse to show, to be left or to be cancelled, a sheet's own handler
// for Next, and tabbed sheets with Apply following the pages' modified state.
#include <string>
#include <vector>

#include "wnd_kit.h"

using namespace wndtest;

namespace {

// Property page that writes its callbacks to a log shared with the other pages, and whose answers
// a test can change while the sheet is running. It serves wizards and tabbed sheets alike. The log
// is not owned and must outlive the page.
class CStepPage : public CPropertyPage {
public:
    // With nIDCaption 0 the title comes from the dialog template; another value names a string
    // resource that replaces it, as the tab "Renamed" shows.
    CStepPage(UINT nIDTemplate, std::string name, std::vector<std::string>* pLog, UINT nIDCaption = 0)
        : CPropertyPage(nIDTemplate, nIDCaption), m_name(std::move(name)), m_pLog(pLog) {}

    DWORD buttons = PSWIZB_BACK | PSWIZB_NEXT;
    bool refuseShow = false;
    bool refuseLeave = false;
    bool refuseCancel = false;
    // Returned from OnWizardNext: 0 moves to the following page and -1 stays on this one.
    LRESULT nextAnswer = 0;
    int applies = 0;

    // The cast is unchecked and depends on the page's parent being the sheet, so call it only once
    // the page has a window.
    CPropertySheet* Sheet() { return static_cast<CPropertySheet*>(GetParent()); }

    BOOL OnSetActive() override {
        // Logged before the refusal is considered, so an attempt to show a refusing page appears
        // in the log too.
        Log("show");
        if (refuseShow)
            return FALSE;
        // The same class is used on tabbed sheets, which have no wizard buttons to set.
        if (Sheet()->m_psh.dwFlags & PSH_WIZARD)
            Sheet()->SetWizardButtons(buttons);
        return CPropertyPage::OnSetActive();
    }
    BOOL OnKillActive() override {
        Log("leave");
        // A refusal returns before the base call, so the page's data is not exchanged when it
        // declines to be left.
        return refuseLeave ? FALSE : CPropertyPage::OnKillActive();
    }
    BOOL OnQueryCancel() override { return !refuseCancel; }
    LRESULT OnWizardNext() override {
        Log("next");
        return nextAnswer;
    }
    BOOL OnWizardFinish() override {
        Log("finish");
        return TRUE;
    }
    BOOL OnApply() override {
        // Counts calls whether or not this page was changed.
        applies++;
        return CPropertyPage::OnApply();
    }

protected:
    BOOL OnInitDialog() override {
        BOOL bResult = CPropertyPage::OnInitDialog();
        // Set only after the base has initialised the page. An EN_CHANGE sent while the controls
        // are being filled is ignored by OnEditChange and does not mark the page modified.
        m_ready = true;
        return bResult;
    }
    afx_msg void OnEditChange() {
        if (m_ready)
            SetModified();
    }
    DECLARE_MESSAGE_MAP()

private:
    // Entries are the page's name, a blank and the event, for example "1 show".
    void Log(const char* what) { m_pLog->push_back(m_name + " " + what); }
    std::string m_name;
    std::vector<std::string>* m_pLog;
    bool m_ready = false;
};

BEGIN_MESSAGE_MAP(CStepPage, CPropertyPage)
    ON_EN_CHANGE(IDC_WND_PAGE_EDIT, OnEditChange)
END_MESSAGE_MAP()

HWND SheetItem(HWND hDlg, int nID) { return ::GetDlgItem(hDlg, nID); }
bool Shown(HWND hDlg, int nID) { return ::IsWindowVisible(SheetItem(hDlg, nID)) != FALSE; }
bool Enabled(HWND hDlg, int nID) { return ::IsWindowEnabled(SheetItem(hDlg, nID)) != FALSE; }

CRect ScreenRectOf(HWND hWnd) {
    CRect rc;
    ::GetWindowRect(hWnd, &rc);
    return rc;
}

class PropSheetWizard : public WndTest {
protected:
    void SetUp() override {
        WndTest::SetUp();
        // The first page offers no Back and the last offers Finish in place of Next. The middle
        // page keeps the default of Back and Next.
        first.buttons = PSWIZB_NEXT;
        last.buttons = PSWIZB_BACK | PSWIZB_FINISH;
        sheet.AddPage(&first);
        sheet.AddPage(&middle);
        sheet.AddPage(&last);
        sheet.SetWizardMode();
    }
    // Declared before the pages, which hold its address, so it is destroyed after them. The sheet
    // comes last and goes first, while its pages still exist.
    std::vector<std::string> log;
    CStepPage first{IDD_WND_PAGE1, "1", &log};
    CStepPage middle{IDD_WND_PAGE2, "2", &log};
    CStepPage last{IDD_WND_PAGE3, "3", &log};
    CPropertySheet sheet{"Wizard"};
};

TEST_F(PropSheetWizard, BackAndNextFollowTheButtonsEachPageAsksFor) {
    std::vector<int> pages;
    // Each flag starts as the opposite of what is expected, so a step that did not run shows up as
    // a failure.
    bool backAtStart = true, nextAtStart = false, finishAtStart = true;
    bool nextAtEnd = true, finishAtEnd = false;
    CRect nextRect, finishRect;
    auto clickOn = [&](int nID) {
        // nID is captured by value because the parameter is gone by the time the step runs. The
        // page index is noted before the click, so the list shows where each click was made.
        return [&, nID](plat::user::ModalKind, HWND h) {
            pages.push_back(sheet.GetActiveIndex());
            ClickCentre(SheetItem(h, nID));
        };
    };
    IdleScript script;
    script
        .Then([&](plat::user::ModalKind k, HWND h) {
            backAtStart = Enabled(h, ID_WIZBACK);
            nextAtStart = Enabled(h, ID_WIZNEXT);
            finishAtStart = Shown(h, ID_WIZFINISH);
            nextRect = ScreenRectOf(SheetItem(h, ID_WIZNEXT));
            clickOn(ID_WIZNEXT)(k, h);
        })
        .Then(clickOn(ID_WIZBACK))
        .Then(clickOn(ID_WIZNEXT))
        .Then(clickOn(ID_WIZNEXT))
        .Then([&](plat::user::ModalKind k, HWND h) {
            nextAtEnd = Shown(h, ID_WIZNEXT);
            finishAtEnd = Shown(h, ID_WIZFINISH) && Enabled(h, ID_WIZFINISH);
            finishRect = ScreenRectOf(SheetItem(h, ID_WIZFINISH));
            clickOn(ID_WIZFINISH)(k, h);
        });

    EXPECT_EQ(sheet.DoModal(), ID_WIZFINISH);
    // The clicks are Next, Back, Next, Next and Finish, made on pages 0, 1, 0, 1 and 2.
    EXPECT_EQ(pages, (std::vector<int>{0, 1, 0, 1, 2}));
    EXPECT_FALSE(backAtStart);
    EXPECT_TRUE(nextAtStart);
    EXPECT_FALSE(finishAtStart);
    EXPECT_FALSE(nextAtEnd);
    EXPECT_TRUE(finishAtEnd);
    EXPECT_EQ(finishRect, nextRect);  // Finish takes Next's place
    // Next asks the page with OnWizardNext first and then leaves it. Back leaves without that
    // question, hence "2 leave" with no "2 next" before it. Finish logs no "leave" for the last
    // page.
    EXPECT_EQ(log, (std::vector<std::string>{"1 show", "1 next", "1 leave", "2 show", "2 leave",
                                             "1 show", "1 next", "1 leave", "2 show", "2 next",
                                             "2 leave", "3 show", "3 finish"}));
}

TEST_F(PropSheetWizard, PagesRefuseToShowToBeLeftOrToBeCancelled) {
    first.nextAnswer = -1;  // stay
    std::vector<int> pages;
    auto press = [&](int nID) {
        return [&, nID](plat::user::ModalKind, HWND h) {
            pages.push_back(sheet.GetActiveIndex());
            ClickCentre(SheetItem(h, nID));
        };
    };
    IdleScript script;
    script.Then(press(ID_WIZNEXT))
        .Then([&](plat::user::ModalKind k, HWND h) {
            // The first press was answered with -1 and stayed on page 0. From here Next is
            // allowed, but page 1 refuses to show, so the sheet goes on to page 2, and Back later
            // skips it in the same way.
            first.nextAnswer = 0;
            middle.refuseShow = true;  // passed over both ways
            press(ID_WIZNEXT)(k, h);
        })
        .Then(press(ID_WIZBACK))
        .Then([&](plat::user::ModalKind k, HWND h) {
            // The page now agrees to Next but refuses to be left, so this press also ends on page
            // 0.
            first.refuseLeave = true;
            press(ID_WIZNEXT)(k, h);
        })
        .Then([&](plat::user::ModalKind k, HWND h) {
            first.refuseCancel = true;
            press(IDCANCEL)(k, h);
        })
        .Then([&](plat::user::ModalKind k, HWND h) {
            // Only the refusal to cancel is lifted. refuseLeave is still set and does not stop the
            // sheet from closing.
            first.refuseCancel = false;
            press(IDCANCEL)(k, h);
        });

    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    // Indexes are taken before each press: 0 (Next refused), 0 (Next to 2), 2 (Back to 0), 0
    // (leaving refused), 0 (Cancel refused), 0 (Cancel).
    EXPECT_EQ(pages, (std::vector<int>{0, 0, 2, 0, 0, 0}));
    EXPECT_EQ(script.StepsRun(), 6u);
}

// A sheet that decides where Next goes by itself, as the system's wizards do.
class CJumpingSheet : public CPropertySheet {
public:
    CJumpingSheet() : CPropertySheet("Jumping") {}
    int jumps = 0;

protected:
    // Reached through the sheet's message map before the framework's own treatment of Next. The
    // page's OnWizardNext is therefore not called, but SetActivePage still asks the current page
    // to let go.
    afx_msg void OnNext() {
        jumps++;
        SetActivePage(2);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CJumpingSheet, CPropertySheet)
    ON_COMMAND(ID_WIZNEXT, OnNext)
END_MESSAGE_MAP()

TEST_F(PropSheetWizard, TheSheetsOwnHandlerForNextComesFirst) {
    CJumpingSheet jumping;
    std::vector<std::string> jlog;
    CStepPage a{IDD_WND_PAGE1, "a", &jlog}, b{IDD_WND_PAGE2, "b", &jlog},
        c{IDD_WND_PAGE3, "c", &jlog};
    jumping.AddPage(&a);
    jumping.AddPage(&b);
    jumping.AddPage(&c);
    // Sets the wizard flag directly in the header, and it has to be there before DoModal builds
    // the sheet. The fixture uses SetWizardMode instead.
    jumping.m_psh.dwFlags |= PSH_WIZARD;
    int landed = -1;
    bool hasTabs = false;
    IdleScript script;
    script
        .Then([&](plat::user::ModalKind, HWND h) {
            // The tab control exists in a wizard as well, so a non-null pointer does not mean the
            // sheet is a tabbed one.
            hasTabs = jumping.GetTabControl() != nullptr;
            ClickCentre(SheetItem(h, ID_WIZNEXT));
        })
        .Then([&](plat::user::ModalKind, HWND h) {
            landed = jumping.GetActiveIndex();
            ClickCentre(SheetItem(h, IDCANCEL));
        });
    EXPECT_EQ(jumping.DoModal(), IDCANCEL);
    EXPECT_EQ(jumping.jumps, 1);
    EXPECT_EQ(landed, 2);
    EXPECT_TRUE(hasTabs);
    // There is no "a next", since the sheet's handler took the command, and no entry for page b,
    // since the jump went straight from 0 to 2.
    EXPECT_EQ(jlog, (std::vector<std::string>{"a show", "a leave", "c show"}));
}

class PropSheetTabs : public WndTest {};

TEST_F(PropSheetTabs, TabsSwitchPagesAndApplyFollowsTheModifiedState) {
    std::vector<std::string> log;
    CStepPage one{IDD_WND_PAGE1, "1", &log};
    CStepPage two{IDD_WND_PAGE2, "2", &log, IDS_WND_PAGE2_TITLE};
    CPropertySheet sheet("Settings");
    sheet.AddPage(&one);
    sheet.AddPage(&two);

    std::vector<std::string> tabTexts;
    std::vector<int> pages;
    bool applyAtStart = true, applyAfterTyping = false, applyAfterApply = true;
    CRect pageOne, pageTwo;
    // GetItemRect answers in the tab control's own coordinates, so the centre is converted to
    // screen coordinates before the click is injected.
    auto clickTab = [&](int nTab) {
        CTabCtrl* pTab = sheet.GetTabControl();
        CRect rc;
        pTab->GetItemRect(nTab, &rc);
        POINT pt = ScreenPoint(pTab->m_hWnd, rc.CenterPoint().x, rc.CenterPoint().y);
        plat::user::InjectClick(pt.x, pt.y);
    };
    IdleScript script;
    script
        .Then([&](plat::user::ModalKind, HWND h) {
            CTabCtrl* pTab = sheet.GetTabControl();
            // A fatal assertion inside a lambda leaves only that lambda. The modal run and the
            // rest of the test go on.
            ASSERT_NE(pTab, nullptr);
            for (int i = 0; i < pTab->GetItemCount(); i++) {
                char text[64] = {};
                TCITEM item = {};
                item.mask = TCIF_TEXT;
                // The control writes into this buffer, whose size is given in cchTextMax. The text
                // is copied to the vector before the next round reuses the name.
                item.pszText = text;
                item.cchTextMax = sizeof text;
                pTab->GetItem(i, &item);
                tabTexts.push_back(text);
            }
            applyAtStart = Enabled(h, ID_APPLY_NOW);
            one.refuseLeave = true;
            clickTab(1);
        })
        .Then([&] {
            // Still 0, because the page refused to be left when its neighbour's tab was clicked.
            // The refusal is then lifted and the same click repeated.
            pages.push_back(sheet.GetActiveIndex());
            one.refuseLeave = false;
            clickTab(1);
        })
        .Then([&](plat::user::ModalKind, HWND) {
            pages.push_back(sheet.GetActiveIndex());
            pageOne = ScreenRectOf(one.m_hWnd);
            pageTwo = ScreenRectOf(two.m_hWnd);
            ClickCentre(two.GetDlgItem(IDC_WND_PAGE_EDIT)->m_hWnd);
            // Typing raises EN_CHANGE, which OnEditChange passes on as SetModified, and that
            // enables Apply.
            plat::user::InjectText("x");
        })
        .Then([&](plat::user::ModalKind, HWND h) {
            applyAfterTyping = Enabled(h, ID_APPLY_NOW);
            ClickCentre(SheetItem(h, ID_APPLY_NOW));
        })
        .Then([&](plat::user::ModalKind, HWND h) {
            applyAfterApply = Enabled(h, ID_APPLY_NOW);
            ClickCentre(SheetItem(h, IDOK));
        });

    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_EQ(tabTexts, (std::vector<std::string>{"First", "Renamed"}));
    EXPECT_EQ(pages, (std::vector<int>{0, 1}));  // the first click was refused
    EXPECT_FALSE(applyAtStart);
    EXPECT_TRUE(applyAfterTyping);
    EXPECT_FALSE(applyAfterApply);
    EXPECT_EQ(pageOne, pageTwo);  // one page area, as large as the largest page
    EXPECT_EQ(two.applies, 2);  // Apply, then OK
    // Page one was never edited, yet it is applied both times: applying goes to both pages here
    // and not just to the modified one.
    EXPECT_EQ(one.applies, 2);
}

}  // namespace
