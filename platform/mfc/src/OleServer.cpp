// Class factories of command targets and the template server, with their registry entries.
#include <mutex>

#include "AppInternal.h"
#include "afxole.h"
#include "plat/CodePage.h"

// Offers the program's classes to COM and writes their registry entries. Factories chain
// themselves into one process-wide list as they are constructed and leave it when destroyed;
// RegisterAll, RevokeAll and UpdateRegistryAll walk that list under its lock. A client's request
// arrives at XClassFactory::CreateInstance, which has OnCreateObject make the object and then
// hands out the interface asked for. A template server starts without a class id, so
// ConnectTemplate has to run before it is registered.
IMPLEMENT_DYNAMIC(COleObjectFactory, CCmdTarget)
IMPLEMENT_DYNAMIC(COleTemplateServer, COleObjectFactory)

BEGIN_INTERFACE_MAP(COleObjectFactory, CCmdTarget)
    INTERFACE_PART(COleObjectFactory, IID_IClassFactory, ClassFactory)
END_INTERFACE_MAP()

namespace {

// Every factory of the process, newest first.
struct FactoryList {
    // Recursive, because the walks call into factories while holding it. A call on the same thread
    // that comes back to the list would otherwise deadlock.
    std::recursive_mutex lock;
    COleObjectFactory* pFirst = nullptr;
};

// The list is built on first use, so a factory that is a global object in another source file can
// join it whatever the order of initialisation. Being finished before that factory's constructor
// ends, it is also destroyed after it.
FactoryList& Factories() {
    static FactoryList list;
    return list;
}

CString ClsidText(REFCLSID clsid) {
    OLECHAR szWide[64];
    // The returned length includes the terminating zero: a class id in braces takes 38 characters,
    // n is 39, and n - 1 is what gets converted. 0 means the buffer was too small, and the empty
    // string tells callers of the failure.
    int n = StringFromGUID2(clsid, szWide, 64);
    if (n <= 0)
        return CString();
    return CString(
        plat::WideToAnsi(std::u16string_view(szWide, static_cast<size_t>(n - 1))).c_str());
}

}  // namespace

COleObjectFactory::COleObjectFactory(REFCLSID clsid, CRuntimeClass* pRuntimeClass,
                                     BOOL bMultiInstance, LPCTSTR lpszProgID)
    : m_clsid(clsid),
      m_pRuntimeClass(pRuntimeClass),
      m_bMultiInstance(bMultiInstance),
      m_lpszProgID(lpszProgID),
      m_dwRegister(0),
      m_pNextFactory(NULL),
      m_nLockCount(0) {
    // Joined last, when the fields are set, since another thread may walk the list as soon as the
    // lock is released.
    FactoryList& list = Factories();
    std::lock_guard<std::recursive_mutex> guard(list.lock);
    m_pNextFactory = list.pFirst;
    list.pFirst = this;
}

COleObjectFactory::~COleObjectFactory() {
    // COM must let go of m_xClassFactory before the memory that holds it goes away.
    Revoke();
    FactoryList& list = Factories();
    std::lock_guard<std::recursive_mutex> guard(list.lock);
    // pp points at the link that leads to the current factory, be it the list head or a
    // neighbour's m_pNextFactory, so removing the first entry needs no case of its own.
    for (COleObjectFactory** pp = &list.pFirst; *pp; pp = &(*pp)->m_pNextFactory) {
        if (*pp == this) {
            *pp = m_pNextFactory;
            break;
        }
    }
}

// m_dwRegister is the cookie from COM, and 0 stands for not registered. That makes a repeated
// Register harmless, and a failed one leaves the cookie at 0 so that it can be tried again.
BOOL COleObjectFactory::Register() {
    if (m_dwRegister)
        return TRUE;
    // Several instances of the program: each serves one object.
    DWORD flags = m_bMultiInstance ? REGCLS_SINGLEUSE : REGCLS_MULTIPLEUSE;
    DWORD dwRegister = 0;
    HRESULT hr = CoRegisterClassObject(m_clsid, &m_xClassFactory, CLSCTX_LOCAL_SERVER, flags,
                                       &dwRegister);
    if (FAILED(hr))
        return FALSE;
    m_dwRegister = dwRegister;
    return TRUE;
}

void COleObjectFactory::Revoke() {
    if (!m_dwRegister)
        return;
    CoRevokeClassObject(m_dwRegister);
    m_dwRegister = 0;
}

// One failure does not stop the walk; the remaining factories are still registered, and FALSE
// tells that at least one was not.
BOOL PASCAL COleObjectFactory::RegisterAll() {
    FactoryList& list = Factories();
    std::lock_guard<std::recursive_mutex> guard(list.lock);
    BOOL bResult = TRUE;
    for (COleObjectFactory* p = list.pFirst; p; p = p->m_pNextFactory)
        if (!p->Register())
            bResult = FALSE;
    return bResult;
}

void PASCAL COleObjectFactory::RevokeAll() {
    FactoryList& list = Factories();
    std::lock_guard<std::recursive_mutex> guard(list.lock);
    for (COleObjectFactory* p = list.pFirst; p; p = p->m_pNextFactory)
        p->Revoke();
}

BOOL PASCAL COleObjectFactory::UpdateRegistryAll(BOOL bRegister) {
    if (!bRegister)
        return TRUE;
    FactoryList& list = Factories();
    std::lock_guard<std::recursive_mutex> guard(list.lock);
    for (COleObjectFactory* p = list.pFirst; p; p = p->m_pNextFactory)
        p->UpdateRegistry(static_cast<LPCTSTR>(NULL));
    return TRUE;
}

void COleObjectFactory::UpdateRegistry(LPCTSTR lpszProgID) {
    if (!lpszProgID)
        lpszProgID = m_lpszProgID;
    // A factory without a ProgID (a template server) is registered by its own call.
    if (lpszProgID && *lpszProgID)
        RegisterClassEntries(m_clsid, lpszProgID, lpszProgID, "/Automation");
}

// Writes the two-way link between ProgID and class id. For the ProgID "Sample.Doc" these are
// Sample.Doc and Sample.Doc\CLSID on one side, and CLSID\{id} with its ProgID and LocalServer32
// subkeys on the other. The writes stop at the first failure, and those already made stay.
BOOL PASCAL COleObjectFactory::RegisterClassEntries(REFCLSID clsid, LPCTSTR lpszProgID,
                                                    LPCTSTR lpszTypeName, LPCTSTR lpszServerArgs) {
    CString strClsid = ClsidText(clsid);
    if (strClsid.IsEmpty() || !lpszProgID || !*lpszProgID)
        return FALSE;
    CString strName = lpszTypeName && *lpszTypeName ? lpszTypeName : lpszProgID;
    CString strServer = plat::mfc::ModuleCommandPath(AfxGetInstanceHandle());
    // The arguments become part of the command line after one space, so COM starts the program
    // with them, as in "<path> /Automation".
    if (lpszServerArgs && *lpszServerArgs)
        strServer += CString(" ") + lpszServerArgs;
    CString strClassKey = "CLSID\\" + strClsid;
    return plat::mfc::SetClassesKey(lpszProgID, strName) &&
           plat::mfc::SetClassesKey(CString(lpszProgID) + "\\CLSID", strClsid) &&
           plat::mfc::SetClassesKey(strClassKey, strName) &&
           plat::mfc::SetClassesKey(strClassKey + "\\ProgID", lpszProgID) &&
           plat::mfc::SetClassesKey(strClassKey + "\\LocalServer32", strServer);
}

CCmdTarget* COleObjectFactory::OnCreateObject() {
    if (!m_pRuntimeClass)
        return NULL;
    CObject* pObject = m_pRuntimeClass->CreateObject();
    if (!pObject)
        return NULL;
    // The runtime class may make any CObject, but the caller goes on to use reference counts and
    // interfaces. An object of another kind is deleted here, as nobody else holds it.
    if (!pObject->IsKindOf(RUNTIME_CLASS(CCmdTarget))) {
        delete pObject;
        return NULL;
    }
    return static_cast<CCmdTarget*>(pObject);
}

// ---- IClassFactory ------------------------------------------------------------------------------

// A factory lives as long as its module: its count only tells how many hold it.
ULONG COleObjectFactory::XClassFactory::AddRef() {
    return static_cast<ULONG>(__atomic_add_fetch(&m_pThis->m_dwRef, 1, __ATOMIC_SEQ_CST));
}

ULONG COleObjectFactory::XClassFactory::Release() {
    // The count stops at 1 and the factory is not deleted from here. From 3, the exchange stores 2
    // and 2 is returned; from 1, nothing is stored and 1 is returned. When another thread changes
    // the count in between, the failed exchange reloads expected and the loop tries again.
    LONG expected = __atomic_load_n(&m_pThis->m_dwRef, __ATOMIC_SEQ_CST);
    while (expected > 1 && !__atomic_compare_exchange_n(&m_pThis->m_dwRef, &expected, expected - 1,
                                                         false, __ATOMIC_SEQ_CST,
                                                         __ATOMIC_SEQ_CST)) {
    }
    return static_cast<ULONG>(expected > 1 ? expected - 1 : 1);
}

HRESULT COleObjectFactory::XClassFactory::QueryInterface(REFIID iid, LPVOID* ppvObj) {
    if (!ppvObj)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
        // The reference is taken for the caller, who must release it. IUnknown and IClassFactory
        // give the same pointer, which COM needs to compare identities.
        AddRef();
        *ppvObj = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    *ppvObj = NULL;
    return E_NOINTERFACE;
}

HRESULT COleObjectFactory::XClassFactory::CreateInstance(LPUNKNOWN pUnkOuter, REFIID riid,
                                                         LPVOID* ppvObject) {
    if (!ppvObject)
        return E_POINTER;
    *ppvObject = NULL;
    // An outer object asks for the inner object's own IUnknown, nothing else.
    if (pUnkOuter && !IsEqualIID(riid, IID_IUnknown))
        return CLASS_E_NOAGGREGATION;
    CCmdTarget* pTarget = NULL;
    // An MFC exception must not cross the COM boundary, so it is turned into an HRESULT and freed
    // here.
    try {
        pTarget = m_pThis->OnCreateObject();
    } catch (CException* e) {
        HRESULT hr = COleException::Process(e);
        e->Delete();
        return hr;
    }
    if (!pTarget)
        return E_OUTOFMEMORY;
    if (pUnkOuter) {
        // The object must have been prepared for aggregation by its own class. If not, releasing
        // the creator's reference destroys it before the error is returned.
        if (!pTarget->m_bAggregation) {
            pTarget->InternalRelease();
            return CLASS_E_NOAGGREGATION;
        }
        // Set before OnCreateAggregates, so that inner parts made there can already find the outer
        // object.
        pTarget->m_pOuterUnknown = pUnkOuter;
    }
    if (pTarget->m_bAggregation && !pTarget->OnCreateAggregates()) {
        pTarget->InternalRelease();
        return E_OUTOFMEMORY;
    }
    // The creator's reference passes to the interface handed out (or the object goes).
    HRESULT hr = static_cast<HRESULT>(pTarget->InternalQueryInterface(&riid, ppvObject));
    // On success the count goes from 1 to 2 with the query and back to 1 here, held by the client.
    // If the query failed it goes from 1 to 0 and the object is destroyed.
    pTarget->InternalRelease();
    return hr;
}

// Counts locks per factory and for the whole application together. An unlock this factory has no
// lock for is refused before the application's count is touched.
HRESULT COleObjectFactory::XClassFactory::LockServer(BOOL fLock) {
    if (fLock) {
        __atomic_add_fetch(&m_pThis->m_nLockCount, 1, __ATOMIC_SEQ_CST);
        AfxOleLockApp();
    } else {
        if (__atomic_load_n(&m_pThis->m_nLockCount, __ATOMIC_SEQ_CST) <= 0)
            return E_UNEXPECTED;
        __atomic_sub_fetch(&m_pThis->m_nLockCount, 1, __ATOMIC_SEQ_CST);
        // Giving up the last application lock can start closing the main window when the user does
        // not control the program.
        AfxOleUnlockApp();
    }
    return S_OK;
}

// ---- the template server ------------------------------------------------------------------------

COleTemplateServer::COleTemplateServer()
    : COleObjectFactory(CLSID_NULL, NULL, FALSE, NULL), m_pDocTemplate(NULL) {}

// Supplies what the constructor left empty. Register reads m_clsid and m_bMultiInstance at the
// moment it runs, so a later change does not reach a registration already made.
void COleTemplateServer::ConnectTemplate(REFCLSID clsid, CDocTemplate* pDocTemplate,
                                         BOOL bMultiInstance) {
    m_clsid = clsid;
    m_pDocTemplate = pDocTemplate;
    m_bMultiInstance = bMultiInstance;
    if (pDocTemplate) {
        m_pRuntimeClass = pDocTemplate->m_pDocClass;
        pDocTemplate->m_pAttachedFactory = this;
    }
}

void COleTemplateServer::UpdateRegistry(OLE_APPTYPE nAppType, LPCTSTR*, LPCTSTR*) {
    if (!m_pDocTemplate)
        return;
    CString strProgID, strName;
    if (!m_pDocTemplate->GetDocString(strProgID, CDocTemplate::regFileTypeId) ||
        strProgID.IsEmpty())
        return;  // a template without a file type id has nothing to register
    if (!m_pDocTemplate->GetDocString(strName, CDocTemplate::regFileTypeName) || strName.IsEmpty())
        strName = strProgID;
    // Only a dispatch object gets the switch on its command line; the other types are started with
    // the bare path.
    LPCTSTR lpszArgs = nAppType == OAT_DISPATCH_OBJECT ? "/Automation" : NULL;
    // The extra keys below extend the class entry, so they are left out when the basic entries
    // could not be written.
    if (!RegisterClassEntries(m_clsid, strProgID, strName, lpszArgs))
        return;
    if (nAppType == OAT_INPLACE_SERVER || nAppType == OAT_SERVER ||
        nAppType == OAT_DOC_OBJECT_SERVER) {
        // Objects of the type can be inserted into other documents.
        CString strClassKey = "CLSID\\" + ClsidText(m_clsid);
        CString strIcon;
        AfxGetModuleShortFileName(AfxGetInstanceHandle(), strIcon);
        plat::mfc::SetClassesKey(strProgID + "\\Insertable", "");
        plat::mfc::SetClassesKey(strClassKey + "\\Insertable", "");
        plat::mfc::SetClassesKey(strClassKey + "\\DefaultIcon", strIcon + ",0");
        plat::mfc::SetClassesKey(strClassKey + "\\InprocHandler32", "ole32.dll");
        plat::mfc::SetClassesKey(strClassKey + "\\verb\\0", "&Edit,0,2");
    }
}

CCmdTarget* COleTemplateServer::OnCreateObject() {
    if (!m_pDocTemplate)
        return NULL;
    // Made invisibly; the user's control of the program does not change by it.
    BOOL bUserCtrl = AfxOleGetUserCtrl();
    // NULL asks the template for a new, untitled document and FALSE keeps its window hidden.
    CDocument* pDoc = m_pDocTemplate->OpenDocumentFile(NULL, FALSE);
    AfxOleSetUserCtrl(bUserCtrl);
    if (pDoc)
        pDoc->SetModifiedFlag();  // an object made for a client starts modified
    return pDoc;
}
