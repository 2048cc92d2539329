// The synchronisation objects and scoped locks over the platform's kernel objects.
#include <cstring>

#include "afxmt.h"
#include "w32kernel.h"

// Wraps semaphores, mutexes, events and critical sections as lockable objects, and adds helpers
// that remember what they have locked. The kernel-backed classes store a handle in m_hObject,
// which the base class waits on and closes; a failed creation throws the shared resource
// exception. The critical section leaves that handle null and brings its own locking. CSingleLock
// passes calls on to one object and records whether it is held. CMultiLock waits on the handles of
// several objects at once, but releases them through the objects themselves, so these must outlive
// the lock.
IMPLEMENT_DYNAMIC(CResourceException, CSimpleException)
IMPLEMENT_DYNAMIC(CSyncObject, CObject)
IMPLEMENT_DYNAMIC(CSemaphore, CSyncObject)
IMPLEMENT_DYNAMIC(CMutex, CSyncObject)
IMPLEMENT_DYNAMIC(CEvent, CSyncObject)
IMPLEMENT_DYNAMIC(CCriticalSection, CSyncObject)

namespace {

// An abandoned mutex counts as acquired: its former owner ended without releasing it, and the wait
// has passed ownership to this thread.
bool Acquired(DWORD dwResult) { return dwResult == WAIT_OBJECT_0 || dwResult == WAIT_ABANDONED; }

HANDLE CheckCreated(HANDLE h) {
    // Throwing before m_hObject is assigned leaves it null, so the base destructor, which still
    // runs, has nothing to close.
    if (!h)
        AfxThrowResourceException();
    return h;
}

}  // namespace

// ---- CResourceException -------------------------------------------------------------------------

CResourceException::CResourceException() : CSimpleException(TRUE) {}
CResourceException::CResourceException(BOOL bAutoDelete) : CSimpleException(bAutoDelete) {}

BOOL CResourceException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) {
    if (pnHelpContext)
        *pnHelpContext = 0;
    if (!lpszError || nMaxError == 0)
        return FALSE;
    static const char kText[] = "A required resource was unavailable.";
    // One byte is held back for the terminator. The text has 36 characters; with nMaxError 11, n
    // is 10 and the caller gets "A required".
    UINT n = sizeof kText - 1 < nMaxError - 1 ? sizeof kText - 1 : nMaxError - 1;
    std::memcpy(lpszError, kText, n);
    lpszError[n] = '\0';
    return TRUE;
}

void AFXAPI AfxThrowResourceException() {
    // Made once, like the memory exception: a resource failure may leave nothing to make a new one.
    static CResourceException simple(FALSE);
    AfxThrowPointer(&simple);
}

// ---- CSyncObject --------------------------------------------------------------------------------

CSyncObject::CSyncObject(LPCTSTR) : m_hObject(NULL) {}

CSyncObject::~CSyncObject() {
    if (m_hObject) {
        ::CloseHandle(m_hObject);
        m_hObject = NULL;
    }
}

BOOL CSyncObject::Lock(DWORD dwTimeout) {
    // A timeout and a failed wait both come back as FALSE.
    return Acquired(::WaitForSingleObject(m_hObject, dwTimeout));
}

// ---- kernel objects -----------------------------------------------------------------------------

CSemaphore::CSemaphore(LONG lInitialCount, LONG lMaxCount, LPCTSTR pstrName,
                       LPSECURITY_ATTRIBUTES lpsaAttributes)
    : CSyncObject(pstrName) {
    m_hObject =
        CheckCreated(::CreateSemaphoreA(lpsaAttributes, lInitialCount, lMaxCount, pstrName));
}

CSemaphore::~CSemaphore() = default;

BOOL CSemaphore::Unlock() { return Unlock(1, NULL); }

BOOL CSemaphore::Unlock(LONG lCount, LPLONG lpPrevCount) {
    return ::ReleaseSemaphore(m_hObject, lCount, lpPrevCount);
}

CMutex::CMutex(BOOL bInitiallyOwn, LPCTSTR lpszName, LPSECURITY_ATTRIBUTES lpsaAttribute)
    : CSyncObject(lpszName) {
    m_hObject = CheckCreated(::CreateMutexA(lpsaAttribute, bInitiallyOwn, lpszName));
}

CMutex::~CMutex() = default;

// Windows lets just the owning thread release a mutex; a call from another thread returns FALSE.
BOOL CMutex::Unlock() { return ::ReleaseMutex(m_hObject); }

CEvent::CEvent(BOOL bInitiallyOwn, BOOL bManualReset, LPCTSTR lpszName,
               LPSECURITY_ATTRIBUTES lpsaAttribute)
    : CSyncObject(lpszName) {
    // For an event, bInitiallyOwn is the initial signalled state. CreateEventA takes the
    // manual-reset flag first, so the two are passed in the opposite order to this constructor's.
    m_hObject = CheckCreated(::CreateEventA(lpsaAttribute, bManualReset, bInitiallyOwn, lpszName));
}

CEvent::~CEvent() = default;

// ---- CCriticalSection ---------------------------------------------------------------------------

CCriticalSection::CCriticalSection() : CSyncObject(NULL) { ::InitializeCriticalSection(&m_sect); }

CCriticalSection::~CCriticalSection() { ::DeleteCriticalSection(&m_sect); }

BOOL CCriticalSection::Lock() {
    ::EnterCriticalSection(&m_sect);
    return TRUE;
}

// Critical sections have no timed wait, so this tries, sleeps about a millisecond and tries again.
// At least one attempt is made, even with a timeout of 0.
BOOL CCriticalSection::Lock(DWORD dwTimeout) {
    if (dwTimeout == INFINITE)
        return Lock();
    DWORD dwStart = ::GetTickCount();
    for (;;) {
        if (::TryEnterCriticalSection(&m_sect))
            return TRUE;
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
        // gives 32.
        if (::GetTickCount() - dwStart >= dwTimeout)
            return FALSE;
        ::Sleep(1);
    }
}

BOOL CCriticalSection::Unlock() {
    ::LeaveCriticalSection(&m_sect);
    return TRUE;
}

// ---- CSingleLock --------------------------------------------------------------------------------

CSingleLock::CSingleLock(CSyncObject* pObject, BOOL bInitialLock)
    : m_pObject(pObject), m_hObject(pObject ? pObject->m_hObject : NULL), m_bAcquired(FALSE) {
    if (bInitialLock)
        Lock();
}

BOOL CSingleLock::Lock(DWORD dwTimeOut) {
    // Locking again while held does not reach the object a second time, so one Unlock is enough. A
    // null object leaves the result FALSE.
    if (!m_bAcquired && m_pObject)
        m_bAcquired = m_pObject->Lock(dwTimeOut);
    return m_bAcquired;
}

// TRUE when nothing is held afterwards.
BOOL CSingleLock::Unlock() {
    // If the release fails, the lock still counts as held and FALSE is returned.
    if (m_bAcquired)
        m_bAcquired = !m_pObject->Unlock();
    return !m_bAcquired;
}

BOOL CSingleLock::Unlock(LONG lCount, LPLONG lpPrevCount) {
    if (m_bAcquired)
        m_bAcquired = !m_pObject->Unlock(lCount, lpPrevCount);
    return !m_bAcquired;
}

// ---- CMultiLock ---------------------------------------------------------------------------------

CMultiLock::CMultiLock(CSyncObject* ppObjects[], DWORD dwCount, BOOL bInitialLock)
    : m_ppObjectArray(ppObjects), m_pHandleArray(m_hPreallocated), m_bLockedArray(m_bPreallocated),
      m_dwCount(dwCount) {
    // WaitForMultipleObjects accepts no more than this many handles.
    if (dwCount > MAXIMUM_WAIT_OBJECTS)
        AfxThrowNotSupportedException();
    // Up to 8 objects use the arrays inside the lock itself, without an allocation.
    if (dwCount > 8) {
        m_pHandleArray = new HANDLE[dwCount];
        m_bLockedArray = new BOOL[dwCount];
    }
    for (DWORD i = 0; i < dwCount; i++) {
        m_pHandleArray[i] = ppObjects[i]->m_hObject;
        m_bLockedArray[i] = FALSE;
    }
    if (bInitialLock)
        Lock();
}

CMultiLock::~CMultiLock() {
    // Has to come before the arrays are freed, as it reads the flags in them.
    Unlock();
    if (m_pHandleArray != m_hPreallocated) {
        delete[] m_pHandleArray;
        delete[] m_bLockedArray;
    }
}

DWORD CMultiLock::Lock(DWORD dwTimeOut, BOOL bWaitForAll, DWORD dwWakeMask) {
    // The window manager's message wake is not part of the kernel waits; the objects still end
    // the wait.
    (void)dwWakeMask;
    DWORD dwResult = ::WaitForMultipleObjects(m_dwCount, m_pHandleArray, bWaitForAll, dwTimeOut);
    // WAIT_OBJECT_0 is 0, so no lower bound is needed. When waiting for one object, the offset is
    // its index: a result of 2 marks item 2. A timeout or a failure matches neither range and
    // marks nothing.
    if (dwResult < WAIT_OBJECT_0 + m_dwCount) {
        if (bWaitForAll) {
            for (DWORD i = 0; i < m_dwCount; i++)
                m_bLockedArray[i] = TRUE;
        } else {
            m_bLockedArray[dwResult - WAIT_OBJECT_0] = TRUE;
        }
    } else if (dwResult >= WAIT_ABANDONED_0 && dwResult < WAIT_ABANDONED_0 + m_dwCount) {
        // The abandoned mutex and, when all were waited for, every other object are held.
        if (bWaitForAll) {
            for (DWORD i = 0; i < m_dwCount; i++)
                m_bLockedArray[i] = TRUE;
        } else {
            m_bLockedArray[dwResult - WAIT_ABANDONED_0] = TRUE;
        }
    }
    return dwResult;
}

BOOL CMultiLock::Unlock() {
    for (DWORD i = 0; i < m_dwCount; i++)
        if (m_bLockedArray[i])
            m_bLockedArray[i] = !m_ppObjectArray[i]->Unlock();
    return TRUE;
}

// Releases just the held semaphores, since a count means nothing to the other objects. The result
// tells whether one was found, not whether its release worked. lpPrevCount is passed to each in
// turn, so a later semaphore overwrites an earlier one's value.
BOOL CMultiLock::Unlock(LONG lCount, LPLONG lpPrevCount) {
    BOOL bGotOne = FALSE;
    for (DWORD i = 0; i < m_dwCount; i++) {
        if (m_bLockedArray[i] && m_ppObjectArray[i]->IsKindOf(RUNTIME_CLASS(CSemaphore))) {
            bGotOne = TRUE;
            m_bLockedArray[i] = !m_ppObjectArray[i]->Unlock(lCount, lpPrevCount);
        }
    }
    return bGotOne;
}

BOOL CMultiLock::IsLocked(DWORD dwItem) { return dwItem < m_dwCount && m_bLockedArray[dwItem]; }
