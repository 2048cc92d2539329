// Command targets: message maps and command routing, command-UI updates, and a target's component
// identity (interface map, aggregation, the dispatch interface that its dispatch map answers).
//
// A message map is a table per class, chained to its base class's table. Commands travel as
// OnCmdMsg(nID, nCode, pExtra, pHandlerInfo): the target's own entries first, then its base
// classes' entries; a target that wants to pass a command on to others (views to documents, frames
// to views) overrides OnCmdMsg and asks them after or before itself. Handlers are named without
// their class, as in
//
//     BEGIN_MESSAGE_MAP(CMyDoc, CDocument)
//         ON_COMMAND(ID_FILE_SAVE, OnFileSave)
//         ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, OnUpdateFileSave)
//     END_MESSAGE_MAP()
//
// A handler is named without its class, or with its class when it is public (CWinApp::OnFileNew),
// never as &Class::Name. Each entry checks the handler's signature at compile time and keeps it as
// a generic member function pointer of CCmdTarget together with a signature tag.
//
// The window half of the framework adds its message entries (window messages, ON_MESSAGE ...) to
// the same tables, numbering its signature tags from AfxSig_window_first.
#pragma once
#include <cstddef>

#include "afx.h"
#include "afxres.h"
#include "oaidl.h"
#include "unknwn.h"

class CCmdTarget;
class CCmdUI;
class CWnd;
class CMenu;
struct tagNMHDR;
typedef struct tagNMHDR NMHDR;

// ---- messages and notification codes routed as commands -----------------------------------------
#ifndef WM_NOTIFY
#define WM_NOTIFY 0x004E
#endif
#ifndef WM_COMMAND
#define WM_COMMAND 0x0111
#endif

#define CN_COMMAND 0
#define CN_UPDATE_COMMAND_UI ((UINT)(-1))
#define CN_EVENT ((UINT)(-2))
#define CN_OLECOMMAND ((UINT)(-3))

#define afx_msg
#define AFX_MSG_CALL

// ---- message map records ------------------------------------------------------------------------
typedef void (AFX_MSG_CALL CCmdTarget::*AFX_PMSG)(void);

// Signature tags of handlers. The window half's message signatures start at AfxSig_window_first.
enum AfxSig : UINT {
    AfxSig_end = 0,
    AfxSigCmd_v,         // void ()                         ON_COMMAND, ON_CONTROL
    AfxSigCmd_EX,        // BOOL (UINT nID)                  ON_COMMAND_EX(_RANGE)
    AfxSigCmd_RANGE,     // void (UINT nID)                  ON_COMMAND_RANGE, ON_CONTROL_RANGE
    AfxSigCmdUI,         // void (CCmdUI*)                   ON_UPDATE_COMMAND_UI(_RANGE)
    AfxSigNotify_v,      // void (NMHDR*, LRESULT*)          ON_NOTIFY
    AfxSigNotify_RANGE,  // void (UINT, NMHDR*, LRESULT*)    ON_NOTIFY_RANGE
    AfxSigNotify_EX,     // BOOL (UINT, NMHDR*, LRESULT*)    ON_NOTIFY_EX(_RANGE)
    AfxSig_window_first = 0x100,
};

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;  // WM_COMMAND, WM_NOTIFY or a window message
    UINT nCode;     // control or notification code, CN_COMMAND or CN_UPDATE_COMMAND_UI
    UINT nID;       // first id (0 for window messages)
    UINT nLastID;   // last id of a range (nID otherwise)
    UINT_PTR nSig;  // AfxSig
    AFX_PMSG pfn;   // the handler, cast to the generic form
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (PASCAL* pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// OnCmdMsg with a handler record: the target and handler that would run, without running it.
struct AFX_CMDHANDLERINFO {
    CCmdTarget* pTarget;
    AFX_PMSG pmf;
};

// pExtra of a WM_NOTIFY routed through OnCmdMsg (nCode = MAKELONG(code, WM_NOTIFY)).
struct AFX_NOTIFY {
    LRESULT* pResult;
    NMHDR* pNMHDR;
};

// The entry of the table (ending with AfxSig_end) for a message, code and id; NULL when none.
const AFX_MSGMAP_ENTRY* AFXAPI AfxFindMessageEntry(const AFX_MSGMAP_ENTRY* lpEntry, UINT nMsg,
                                                  UINT nCode, UINT nID);
// Runs (or, with pHandlerInfo, only names) a command handler of one of the signatures above.
BOOL AFXAPI _AfxDispatchCmdMsg(CCmdTarget* pTarget, UINT nID, int nCode, AFX_PMSG pfn,
                               void* pExtra, UINT_PTR nSig, AFX_CMDHANDLERINFO* pHandlerInfo);

#define DECLARE_MESSAGE_MAP()                                \
protected:                                                   \
    static const AFX_MSGMAP* PASCAL GetThisMessageMap();     \
    virtual const AFX_MSGMAP* GetMessageMap() const;

// The map's tables are local statics of GetThisMessageMap, built on first use.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                              \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }       \
    const AFX_MSGMAP* PASCAL theClass::GetThisMessageMap() {                                \
        using ThisClass [[maybe_unused]] = theClass;                                        \
        using TheBaseClass = baseClass;                                                     \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {
#define END_MESSAGE_MAP()                                                                   \
        {0, 0, 0, 0, AfxSig_end, (AFX_PMSG)0}};                                             \
        static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap,             \
                                              &_messageEntries[0]};                         \
        return &messageMap;                                                                 \
    }

// Handlers are kept in the generic form and cast back to their own signature before they run.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-function-type"
template <class F>
inline AFX_PMSG AfxMsgPtr(F pfn) {
    return reinterpret_cast<AFX_PMSG>(pfn);
}
template <class F>
inline F AfxMsgCast(AFX_PMSG pfn) {
    return reinterpret_cast<F>(pfn);
}
#pragma GCC diagnostic pop

// A handler of ThisClass (or one of its bases) checked against a signature, in the generic form.
#define AFX_MSG_PTR(sig, memberFxn) AfxMsgPtr(static_cast<sig>(&ThisClass::memberFxn))

#define ON_COMMAND(id, memberFxn)                                                  \
    {WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(id), AfxSigCmd_v,                  \
     AFX_MSG_PTR(void (AFX_MSG_CALL CCmdTarget::*)(void), memberFxn)},
#define ON_COMMAND_EX(id, memberFxn)                                               \
    {WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(id), AfxSigCmd_EX,                 \
     AFX_MSG_PTR(BOOL (AFX_MSG_CALL CCmdTarget::*)(UINT), memberFxn)},
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                                    \
    {WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(idLast), AfxSigCmd_RANGE,          \
     AFX_MSG_PTR(void (AFX_MSG_CALL CCmdTarget::*)(UINT), memberFxn)},
#define ON_COMMAND_EX_RANGE(id, idLast, memberFxn)                                 \
    {WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(idLast), AfxSigCmd_EX,             \
     AFX_MSG_PTR(BOOL (AFX_MSG_CALL CCmdTarget::*)(UINT), memberFxn)},
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                        \
    {WM_COMMAND, CN_UPDATE_COMMAND_UI, (UINT)(id), (UINT)(id), AfxSigCmdUI,        \
     AFX_MSG_PTR(void (AFX_MSG_CALL CCmdTarget::*)(CCmdUI*), memberFxn)},
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                          \
    {WM_COMMAND, CN_UPDATE_COMMAND_UI, (UINT)(id), (UINT)(idLast), AfxSigCmdUI,    \
     AFX_MSG_PTR(void (AFX_MSG_CALL CCmdTarget::*)(CCmdUI*), memberFxn)},
// WM_COMMAND notifications of controls (the code is the control's notification code).
#define ON_CONTROL(wNotifyCode, id, memberFxn)                                     \
    {WM_COMMAND, (UINT)(WORD)(wNotifyCode), (UINT)(id), (UINT)(id), AfxSigCmd_v,   \
     AFX_MSG_PTR(void (AFX_MSG_CALL CCmdTarget::*)(void), memberFxn)},
#define ON_CONTROL_RANGE(wNotifyCode, id, idLast, memberFxn)                           \
    {WM_COMMAND, (UINT)(WORD)(wNotifyCode), (UINT)(id), (UINT)(idLast), AfxSigCmd_RANGE, \
     AFX_MSG_PTR(void (AFX_MSG_CALL CCmdTarget::*)(UINT), memberFxn)},
// WM_NOTIFY notifications; the window half routes them here with AFX_NOTIFY as pExtra.
#define ON_NOTIFY(wNotifyCode, id, memberFxn)                                      \
    {WM_NOTIFY, (UINT)(WORD)(int)(wNotifyCode), (UINT)(id), (UINT)(id), AfxSigNotify_v, \
     AFX_MSG_PTR(void (AFX_MSG_CALL CCmdTarget::*)(NMHDR*, LRESULT*), memberFxn)},
#define ON_NOTIFY_RANGE(wNotifyCode, id, idLast, memberFxn)                        \
    {WM_NOTIFY, (UINT)(WORD)(int)(wNotifyCode), (UINT)(id), (UINT)(idLast),        \
     AfxSigNotify_RANGE,                                                           \
     AFX_MSG_PTR(void (AFX_MSG_CALL CCmdTarget::*)(UINT, NMHDR*, LRESULT*), memberFxn)},
#define ON_NOTIFY_EX(wNotifyCode, id, memberFxn)                                   \
    {WM_NOTIFY, (UINT)(WORD)(int)(wNotifyCode), (UINT)(id), (UINT)(id), AfxSigNotify_EX, \
     AFX_MSG_PTR(BOOL (AFX_MSG_CALL CCmdTarget::*)(UINT, NMHDR*, LRESULT*), memberFxn)},
#define ON_NOTIFY_EX_RANGE(wNotifyCode, id, idLast, memberFxn)                     \
    {WM_NOTIFY, (UINT)(WORD)(int)(wNotifyCode), (UINT)(id), (UINT)(idLast),        \
     AfxSigNotify_EX,                                                              \
     AFX_MSG_PTR(BOOL (AFX_MSG_CALL CCmdTarget::*)(UINT, NMHDR*, LRESULT*), memberFxn)},

// ---- interface maps -----------------------------------------------------------------------------
// An entry answers one interface id with an interface part of the object (a nested class declared
// with BEGIN_INTERFACE_PART), or, with a NULL id, names an aggregated object's IUnknown that is
// asked for any interface the map does not have.
struct AFX_INTERFACEMAP_ENTRY {
    const IID* piid;
    LPUNKNOWN (*pfnGetPart)(CCmdTarget* pTarget);
};

struct AFX_INTERFACEMAP {
    const AFX_INTERFACEMAP* (PASCAL* pfnGetBaseMap)();
    const AFX_INTERFACEMAP_ENTRY* pEntry;
};

#define DECLARE_INTERFACE_MAP()                                  \
protected:                                                       \
    static const AFX_INTERFACEMAP* PASCAL GetThisInterfaceMap(); \
    virtual const AFX_INTERFACEMAP* GetInterfaceMap() const;

#define BEGIN_INTERFACE_MAP(theClass, theBase)                                                \
    const AFX_INTERFACEMAP* theClass::GetInterfaceMap() const { return GetThisInterfaceMap(); } \
    const AFX_INTERFACEMAP* PASCAL theClass::GetThisInterfaceMap() {                          \
        using TheBaseClass = theBase;                                                         \
        static const AFX_INTERFACEMAP_ENTRY _interfaceEntries[] = {
#define INTERFACE_PART(theClass, iid, localClass)                               \
    {&(iid), [](CCmdTarget* p) -> LPUNKNOWN {                                   \
         return static_cast<LPUNKNOWN>(&static_cast<theClass*>(p)->m_x##localClass); \
     }},
#define INTERFACE_AGGREGATE(theClass, theAggr) \
    {NULL, [](CCmdTarget* p) -> LPUNKNOWN { return static_cast<theClass*>(p)->theAggr; }},
#define END_INTERFACE_MAP()                                                          \
        {NULL, NULL}};                                                               \
        static const AFX_INTERFACEMAP interfaceMap = {&TheBaseClass::GetThisInterfaceMap, \
                                                      &_interfaceEntries[0]};        \
        return &interfaceMap;                                                        \
    }

// An interface part: a nested class implementing one interface for its outer object, which it
// knows from construction. Its IUnknown methods are written with METHOD_PROLOGUE, usually handing
// on to the outer object's External... functions.
#define BEGIN_INTERFACE_PART(localClass, baseClass)                       \
    class X##localClass : public baseClass {                              \
    public:                                                               \
        explicit X##localClass(void* pOuter) : m_pOuter(pOuter) {}        \
        X##localClass(const X##localClass&) = delete;                     \
        X##localClass& operator=(const X##localClass&) = delete;          \
        void* m_pOuter;                                                   \
        STDMETHOD_(ULONG, AddRef)();                                      \
        STDMETHOD_(ULONG, Release)();                                     \
        STDMETHOD(QueryInterface)(REFIID iid, LPVOID* ppvObj);
#define BEGIN_INTERFACE_PART_DERIVE(localClass, baseClass) \
    BEGIN_INTERFACE_PART(localClass, baseClass)
#define INIT_INTERFACE_PART(theClass, localClass)
#define INIT_INTERFACE_PART_DERIVE(theClass, localClass)
#define END_INTERFACE_PART(localClass) \
    } m_x##localClass{this};           \
    friend class X##localClass;
#define END_INTERFACE_PART_STATIC END_INTERFACE_PART

// In a method of an interface part: pThis, the outer object.
#define METHOD_PROLOGUE(theClass, localClass)                              \
    theClass* pThis = static_cast<theClass*>(this->m_pOuter);         \
    (void)pThis;
#define METHOD_PROLOGUE_EX(theClass, localClass) METHOD_PROLOGUE(theClass, localClass)
#define METHOD_PROLOGUE_EX_(theClass, localClass) METHOD_PROLOGUE(theClass, localClass)
#define METHOD_MANAGE_STATE(theClass, localClass) METHOD_PROLOGUE(theClass, localClass)

// ---- dispatch maps (see afxdisp.h for the entries) ----------------------------------------------
struct AFX_DISPMAP_ENTRY;
struct AFX_DISPMAP {
    const AFX_DISPMAP* (PASCAL* pfnGetBaseMap)();
    const AFX_DISPMAP_ENTRY* lpEntries;
};

#define DECLARE_DISPATCH_MAP()                                 \
protected:                                                     \
    static const AFX_DISPMAP* PASCAL GetThisDispatchMap();     \
    virtual const AFX_DISPMAP* GetDispatchMap() const;

#define DECLARE_OLECREATE(class_name) /* class factories: see COleObjectFactory in afxdisp.h */

// ---- CCmdTarget ---------------------------------------------------------------------------------
class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget();
    virtual ~CCmdTarget();

    // Routes a command: CN_COMMAND runs the handler (pExtra: an ON_COMMAND_EX's is not used),
    // CN_UPDATE_COMMAND_UI asks the update handler (pExtra: the CCmdUI); a code with a message in
    // its high word (MAKELONG(code, WM_NOTIFY)) routes a notification. TRUE when handled.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

    // The application's wait cursor for the time of a long operation.
    void BeginWaitCursor();
    void EndWaitCursor();
    void RestoreWaitCursor();

    // ---- component identity ---------------------------------------------------------------------
    // Makes the object answer IDispatch through its dispatch map.
    void EnableAutomation();
    // Lets the object be created as part of an outer object (m_pOuterUnknown), which then owns its
    // identity.
    void EnableAggregation();
    BOOL IsAutomationEnabled() const { return m_bAutomation; }

    // The object's IDispatch (NULL when automation is not enabled).
    LPDISPATCH GetIDispatch(BOOL bAddRef);
    // The object behind an IDispatch that one of these objects handed out; NULL for others.
    static CCmdTarget* PASCAL FromIDispatch(LPDISPATCH lpDispatch);
    // While a dispatch call runs: whether the caller wants its result.
    BOOL IsResultExpected() const { return m_bResultExpected; }

    // The outer object's IUnknown when aggregated, else the object's own.
    LPUNKNOWN GetControllingUnknown();

    // Reference counting and interfaces. The object starts with one reference, its creator's.
    // The Internal forms act on this object; the External forms go to the controlling unknown.
    DWORD InternalQueryInterface(const void* iid, LPVOID* ppvObj);
    DWORD InternalAddRef();
    DWORD InternalRelease();
    DWORD ExternalQueryInterface(const void* iid, LPVOID* ppvObj);
    DWORD ExternalAddRef();
    DWORD ExternalRelease();

    // The interface part for an id (IID_IUnknown: the first part of the most derived map that has
    // one), not counted; NULL when the map has none.
    LPUNKNOWN GetInterface(const void* iid);
    // Asks the map's aggregated objects for an interface (counted).
    LPUNKNOWN QueryAggregates(const void* iid);

    // Called when the last reference goes: deletes the object.
    virtual void OnFinalRelease();
    // A chance to answer interfaces before the map does (not counted).
    virtual LPUNKNOWN GetInterfaceHook(const void* iid);
    // Creates aggregated objects when aggregation is enabled; FALSE fails the creation.
    virtual BOOL OnCreateAggregates();

    // Automation: whether a member may be called now; the interface id of the dispatch interface;
    // the type information the object has (none here).
    virtual BOOL IsInvokeAllowed(DISPID dispid);
    virtual BOOL GetDispatchIID(IID* pIID);
    virtual UINT GetTypeInfoCount();

    // Property helpers for dispatch maps: raise the dispatch exception for a property that cannot
    // be read or written.
    void GetNotSupported();
    void SetNotSupported();

    // ---- implementation -------------------------------------------------------------------------
    LONG m_dwRef;
    LPUNKNOWN m_pOuterUnknown;
    BOOL m_bResultExpected;
    BOOL m_bAutomation;
    BOOL m_bAggregation;

    // The object's own IUnknown (what an outer object holds when this one is aggregated).
    class XInnerUnknown : public IUnknown {
    public:
        explicit XInnerUnknown(CCmdTarget* pOuter) : m_pThis(pOuter) {}
        XInnerUnknown(const XInnerUnknown&) = delete;
        XInnerUnknown& operator=(const XInnerUnknown&) = delete;
        STDMETHOD_(ULONG, AddRef)() override;
        STDMETHOD_(ULONG, Release)() override;
        STDMETHOD(QueryInterface)(REFIID iid, LPVOID* ppvObj) override;
        CCmdTarget* m_pThis;
    } m_xInnerUnknown{this};

    // IDispatch over the dispatch map (answered once EnableAutomation was called).
    class XDispatch : public IDispatch {
    public:
        explicit XDispatch(CCmdTarget* pOuter) : m_pThis(pOuter) {}
        XDispatch(const XDispatch&) = delete;
        XDispatch& operator=(const XDispatch&) = delete;
        STDMETHOD_(ULONG, AddRef)() override;
        STDMETHOD_(ULONG, Release)() override;
        STDMETHOD(QueryInterface)(REFIID iid, LPVOID* ppvObj) override;
        STDMETHOD(GetTypeInfoCount)(UINT* pctinfo) override;
        STDMETHOD(GetTypeInfo)(UINT itinfo, LCID lcid, ITypeInfo** pptinfo) override;
        STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                                 DISPID* rgdispid) override;
        STDMETHOD(Invoke)(DISPID dispidMember, REFIID riid, LCID lcid, WORD wFlags,
                          DISPPARAMS* pdispparams, VARIANT* pvarResult, EXCEPINFO* pexcepinfo,
                          UINT* puArgErr) override;
        CCmdTarget* m_pThis;
    } m_xDispatch{this};

    // Dispatch map lookups: the entry of a name (case-insensitive) or of a DISPID, and the DISPID
    // of an entry (its own, or its position: index + 1 with the map's depth in the high word).
    const AFX_DISPMAP_ENTRY* GetDispEntry(LONG memid);
    static LONG PASCAL MemberIDFromName(const AFX_DISPMAP* pDispMap, LPCTSTR lpszName);
    static const AFX_DISPMAP_ENTRY* PASCAL GetDispEntry(const AFX_DISPMAP* pDispMap, LONG memid);

    DECLARE_MESSAGE_MAP()
    DECLARE_DISPATCH_MAP()
    DECLARE_INTERFACE_MAP()
};

// ---- CCmdUI -------------------------------------------------------------------------------------
// The user-interface item of a command whose state an update handler sets: a menu item (m_pMenu,
// m_nIndex), a control or bar pane (m_pOther). The window half carries out Enable, SetCheck,
// SetRadio and SetText on menus and windows; derived classes (toolbar buttons, status panes, the
// recording CStateCmdUI below) do their own.
class CCmdUI {
public:
    CCmdUI();
    virtual ~CCmdUI() = default;

    UINT m_nID;
    UINT m_nIndex;        // menu item or pane index
    CMenu* m_pMenu;       // NULL unless a menu item
    CMenu* m_pSubMenu;    // the sub-menu when the item opens one
    CWnd* m_pOther;       // NULL unless a window
    BOOL m_bEnableChanged;
    BOOL m_bContinueRouting;
    UINT m_nIndexMax;     // last index + 1, for iterating
    CMenu* m_pParentMenu;

    virtual void Enable(BOOL bOn = TRUE);
    virtual void SetCheck(int nCheck = 1);  // 0: off, 1: checked, 2: indeterminate
    virtual void SetRadio(BOOL bOn = TRUE);
    virtual void SetText(LPCTSTR lpszText);

    // In an update handler: let the command travel on to the next target.
    void ContinueRouting();

    // Asks pTarget's chain to update this item. With bDisableIfNoHndler, an item whose state no
    // handler set is enabled exactly when some target handles the command. TRUE when an update
    // handler answered.
    BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
};

// Remembers what update handlers asked for: for tests, and for bars that draw their own items.
class CStateCmdUI : public CCmdUI {
public:
    explicit CStateCmdUI(UINT nID = 0);

    // Starts over for a command.
    void Reset(UINT nID);

    BOOL m_bEnabled;        // last Enable (TRUE until changed)
    int m_nCheck;           // last SetCheck / SetRadio (0 until changed)
    BOOL m_bCheckChanged;
    BOOL m_bRadio;          // the last check came from SetRadio
    BOOL m_bTextChanged;
    CString m_strText;

    void Enable(BOOL bOn = TRUE) override;
    void SetCheck(int nCheck = 1) override;
    void SetRadio(BOOL bOn = TRUE) override;
    void SetText(LPCTSTR lpszText) override;
};

// Asks only whether a command is enabled (used before a command runs).
class CTestCmdUI : public CCmdUI {
public:
    CTestCmdUI() : m_bEnabled(TRUE) {}
    BOOL m_bEnabled;
    void Enable(BOOL bOn = TRUE) override {
        m_bEnabled = bOn;
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int) override {}
    void SetRadio(BOOL) override {}
    void SetText(LPCTSTR) override {}
};
