// Command routing by message map: derived entries before base entries, a chain of targets,
// ranges, _EX handlers that pass a command on, notifications, and command-UI updates collected
// from the chain.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afxwin.h"
#include "doc_kit.h"

namespace {

enum : UINT {
    kAlpha = 40001,
    kBeta,
    kGamma,
    kShared,
    kEx,
    kQualified,
    kRangeFirst = 40100,
    kRangeLast = 40109,
    kUnknown = 40999,
};

using Log = std::vector<std::string>;

class CRouteBase : public CCmdTarget {
public:
    Log* log = nullptr;
    afx_msg void OnBeta() { log->push_back("base.beta"); }

protected:
    afx_msg void OnAlpha() { log->push_back("base.alpha"); }
    afx_msg void OnUpdateBeta(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
    afx_msg void OnInherited() { log->push_back("base.inherited"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CRouteBase, CCmdTarget)
    ON_COMMAND(kAlpha, OnAlpha)
    ON_COMMAND(kBeta, OnBeta)
    ON_UPDATE_COMMAND_UI(kBeta, OnUpdateBeta)
END_MESSAGE_MAP()

class CRouteDerived : public CRouteBase {
public:
    BOOL exHandles = TRUE;

protected:
    afx_msg void OnAlpha() { log->push_back("derived.alpha"); }
    afx_msg void OnUpdateAlpha(CCmdUI* pCmdUI) {
        pCmdUI->SetCheck(2);
        pCmdUI->ContinueRouting();  // a later target decides the rest
    }
    afx_msg void OnRange(UINT nID) { log->push_back("derived.range " + std::to_string(nID)); }
    afx_msg void OnUpdateRange(CCmdUI* pCmdUI) {
        pCmdUI->SetRadio(pCmdUI->m_nID == kRangeFirst + 3);
        pCmdUI->SetText(pCmdUI->m_nID == kRangeFirst + 3 ? "chosen" : "other");
    }
    afx_msg BOOL OnEx(UINT nID) {
        log->push_back("derived.ex " + std::to_string(nID));
        return exHandles;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CRouteDerived, CRouteBase)
    ON_COMMAND(kAlpha, OnAlpha)
    ON_UPDATE_COMMAND_UI(kAlpha, OnUpdateAlpha)
    ON_COMMAND(kShared, OnInherited)  // a base class's handler named in a derived map
    ON_COMMAND(kQualified, CRouteBase::OnBeta)  // named with its class, as wizards write it
    ON_COMMAND_RANGE(kRangeFirst, kRangeLast, OnRange)
    ON_UPDATE_COMMAND_UI_RANGE(kRangeFirst, kRangeLast, OnUpdateRange)
    ON_COMMAND_EX(kEx, OnEx)
END_MESSAGE_MAP()

// The last target of the chain.
class CRouteTail : public CCmdTarget {
public:
    Log* log = nullptr;

protected:
    afx_msg void OnGamma() { log->push_back("tail.gamma"); }
    afx_msg BOOL OnEx(UINT) {
        log->push_back("tail.ex");
        return TRUE;
    }
    afx_msg void OnUpdateAlpha(CCmdUI* pCmdUI) {
        pCmdUI->Enable(FALSE);
        pCmdUI->SetText("from tail");
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CRouteTail, CCmdTarget)
    ON_COMMAND(kGamma, OnGamma)
    ON_COMMAND_EX(kEx, OnEx)
    ON_UPDATE_COMMAND_UI(kAlpha, OnUpdateAlpha)
END_MESSAGE_MAP()

// A target that asks itself first and then the next one, as views pass commands to documents.
class CRouteChain : public CRouteDerived {
public:
    CCmdTarget* next = nullptr;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override {
        if (CRouteDerived::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
        return next && next->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }
};

class CmdRoutingTest : public ::testing::Test {
protected:
    void SetUp() override {
        head.log = &log;
        tail.log = &log;
        head.next = &tail;
    }
    BOOL Command(UINT nID) { return head.OnCmdMsg(nID, CN_COMMAND, NULL, NULL); }

    Log log;
    CRouteChain head;
    CRouteTail tail;
};

TEST_F(CmdRoutingTest, DerivedEntriesComeBeforeBaseEntriesAndTheNextTarget) {
    EXPECT_TRUE(Command(kAlpha));
    EXPECT_TRUE(Command(kBeta));
    EXPECT_TRUE(Command(kGamma));
    EXPECT_TRUE(Command(kShared));
    EXPECT_TRUE(Command(kQualified));
    EXPECT_FALSE(Command(kUnknown));
    EXPECT_EQ(log,
              (Log{"derived.alpha", "base.beta", "tail.gamma", "base.inherited", "base.beta"}));
}

TEST_F(CmdRoutingTest, RangesPassTheIdAndStopAtTheirEnds) {
    EXPECT_TRUE(Command(kRangeFirst));
    EXPECT_TRUE(Command(kRangeLast));
    EXPECT_FALSE(Command(kRangeLast + 1));
    EXPECT_EQ(log, (Log{"derived.range 40100", "derived.range 40109"}));
}

TEST_F(CmdRoutingTest, ExHandlerThatDeclinesLetsTheCommandTravelOn) {
    head.exHandles = FALSE;
    EXPECT_TRUE(Command(kEx));
    EXPECT_EQ(log, (Log{"derived.ex 40005", "tail.ex"}));
    log.clear();
    head.exHandles = TRUE;
    EXPECT_TRUE(Command(kEx));
    EXPECT_EQ(log, (Log{"derived.ex 40005"}));
}

TEST_F(CmdRoutingTest, HandlerInfoNamesTheHandlerWithoutRunningIt) {
    AFX_CMDHANDLERINFO info = {};
    EXPECT_TRUE(head.OnCmdMsg(kGamma, CN_COMMAND, NULL, &info));
    EXPECT_EQ(info.pTarget, &tail);
    EXPECT_NE(info.pmf, nullptr);
    EXPECT_TRUE(log.empty());
}

TEST_F(CmdRoutingTest, UpdatesAreCollectedAlongTheChain) {
    CStateCmdUI ui;
    // The derived class checks and passes on; the tail disables and names it.
    ui.Reset(kAlpha);
    EXPECT_TRUE(ui.DoUpdate(&head, TRUE));
    EXPECT_EQ(ui.m_nCheck, 2);
    EXPECT_FALSE(ui.m_bEnabled);
    EXPECT_EQ(ui.m_strText, "from tail");

    ui.Reset(kBeta);  // found in the base class's map
    EXPECT_TRUE(ui.DoUpdate(&head, TRUE));
    EXPECT_FALSE(ui.m_bEnabled);
    EXPECT_FALSE(ui.m_bCheckChanged);

    ui.Reset(kRangeFirst + 3);
    EXPECT_TRUE(ui.DoUpdate(&head, TRUE));
    EXPECT_TRUE(ui.m_bRadio);
    EXPECT_EQ(ui.m_nCheck, 1);
    EXPECT_EQ(ui.m_strText, "chosen");
    ui.Reset(kRangeFirst + 4);
    EXPECT_TRUE(ui.DoUpdate(&head, TRUE));
    EXPECT_EQ(ui.m_nCheck, 0);
    EXPECT_EQ(ui.m_strText, "other");
    EXPECT_TRUE(log.empty());  // updates run no command
}

TEST_F(CmdRoutingTest, WithoutAnUpdateHandlerTheCommandHandlerDecidesEnabling) {
    CStateCmdUI ui(kGamma);
    ui.m_bEnabled = FALSE;
    EXPECT_FALSE(ui.DoUpdate(&head, TRUE));  // no update handler answered
    EXPECT_TRUE(ui.m_bEnabled);
    ui.Reset(kUnknown);
    EXPECT_FALSE(ui.DoUpdate(&head, TRUE));
    EXPECT_FALSE(ui.m_bEnabled);
    ui.Reset(kUnknown);
    EXPECT_FALSE(ui.DoUpdate(&head, FALSE));
    EXPECT_FALSE(ui.m_bEnableChanged);
    // Separators are left alone.
    ui.Reset(0);
    EXPECT_TRUE(ui.DoUpdate(&head, TRUE));
    EXPECT_FALSE(ui.m_bEnableChanged);
    EXPECT_TRUE(log.empty());
}

// ---- handlers of classes with several bases and notifications -----------------------------------

struct CPadding {
    virtual ~CPadding() = default;
    char pad[24] = {};
};

// CCmdTarget is not the first base: the handler must still see its own object.
class CMixedTarget : public CPadding, public CCmdTarget {
public:
    int value = 0;
    int seen = -1;
    LRESULT lastResult = 0;
    UINT notifiedId = 0;

protected:
    afx_msg void OnCommand() { seen = value; }
    afx_msg void OnNotifyRange(UINT nID, NMHDR*, LRESULT* pResult) {
        notifiedId = nID;
        *pResult = 77;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMixedTarget, CCmdTarget)
    ON_COMMAND(kAlpha, OnCommand)
    ON_NOTIFY_RANGE(-520, 500, 510, OnNotifyRange)
END_MESSAGE_MAP()

TEST(CmdMapping, HandlersOfALaterBaseSeeTheirOwnObject) {
    CMixedTarget target;
    target.value = 1234;
    CCmdTarget* pTarget = &target;
    EXPECT_TRUE(pTarget->OnCmdMsg(kAlpha, CN_COMMAND, NULL, NULL));
    EXPECT_EQ(target.seen, 1234);
}

TEST(CmdMapping, NotificationsRouteByCodeAndId) {
    CMixedTarget target;
    LRESULT result = 0;
    AFX_NOTIFY notify = {&result, nullptr};
    int code = static_cast<int>(MAKELONG(static_cast<WORD>(-520), WM_NOTIFY));
    EXPECT_TRUE(target.OnCmdMsg(505, code, &notify, NULL));
    EXPECT_EQ(target.notifiedId, 505u);
    EXPECT_EQ(result, 77);
    // Another code, or the id as a command, finds nothing.
    int other = static_cast<int>(MAKELONG(static_cast<WORD>(-521), WM_NOTIFY));
    EXPECT_FALSE(target.OnCmdMsg(505, other, &notify, NULL));
    EXPECT_FALSE(target.OnCmdMsg(505, CN_COMMAND, NULL, NULL));
}

// ---- the window half's hooks for plain command-UI items -----------------------------------------

struct HookLog {
    std::vector<std::string> calls;
};
HookLog g_hookLog;

TEST(CmdUIBase, ItemsOfMenusAndWindowsGoToTheWindowHalf) {
    AFX_WND_HOOKS hooks = {};
    hooks.pfnCmdUIEnable = [](CCmdUI*, BOOL b) {
        g_hookLog.calls.push_back(b ? "enable" : "disable");
    };
    hooks.pfnCmdUISetCheck = [](CCmdUI*, int n) {
        g_hookLog.calls.push_back("check " + std::to_string(n));
    };
    hooks.pfnCmdUISetText = [](CCmdUI*, LPCTSTR s) {
        g_hookLog.calls.push_back(std::string("text ") + s);
    };
    ScopedWndHooks installed(hooks);
    g_hookLog.calls.clear();

    CCmdUI free;  // neither menu nor window: only the flag
    free.Enable(FALSE);
    free.SetText("x");
    EXPECT_TRUE(free.m_bEnableChanged);
    EXPECT_TRUE(g_hookLog.calls.empty());

    CCmdUI item;
    item.m_pOther = reinterpret_cast<CWnd*>(&item);  // stands for a window
    item.Enable(FALSE);
    item.SetRadio(TRUE);  // no radio hook: shown as a check mark
    item.SetText("Save");
    EXPECT_EQ(g_hookLog.calls, (std::vector<std::string>{"disable", "check 1", "text Save"}));
}

}  // namespace
