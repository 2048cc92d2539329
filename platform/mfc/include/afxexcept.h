// The framework's exceptions and the TRY/CATCH forms.
//
// Exceptions are thrown as pointers to heap objects and freed with Delete(). Within TRY ... CATCH
// ... END_CATCH the caught exception is freed when the block ends, unless THROW_LAST() passed it
// on; an explicit e->Delete() inside such a block is safe as well.
#pragma once
#include "afxobj.h"
#include "afxstr.h"
#include "winstyle.h"

#ifndef MB_OK
#define MB_OK 0x00000000L
#endif
#ifndef MB_ICONEXCLAMATION
#define MB_ICONEXCLAMATION 0x00000030L
#endif

class CException : public CObject {
    DECLARE_DYNAMIC(CException)
public:
    explicit CException(BOOL bAutoDelete = TRUE);
    ~CException() override;

    // Frees a heap exception; does nothing for one that is not auto-deleted (a static or a local).
    void Delete();

    virtual BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = NULL);
    // Shows the message (or the string nMessageID when there is none) in the framework's box.
    virtual int ReportError(UINT nType = MB_OK, UINT nMessageID = 0);

    BOOL m_bAutoDelete;
};

// The base of the exceptions that carry no data of their own beyond their kind.
class CSimpleException : public CException {
    DECLARE_DYNAMIC(CSimpleException)
public:
    CSimpleException() : CException(TRUE) {}
    explicit CSimpleException(BOOL bAutoDelete) : CException(bAutoDelete) {}
};

class CMemoryException : public CSimpleException {
    DECLARE_DYNAMIC(CMemoryException)
public:
    CMemoryException();
    explicit CMemoryException(BOOL bAutoDelete);
    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = NULL) override;
};

class CNotSupportedException : public CSimpleException {
    DECLARE_DYNAMIC(CNotSupportedException)
public:
    CNotSupportedException();
    explicit CNotSupportedException(BOOL bAutoDelete);
    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = NULL) override;
};

// A failure the user has already been told about: nothing more is reported.
class CUserException : public CSimpleException {
    DECLARE_DYNAMIC(CUserException)
public:
    CUserException();
    explicit CUserException(BOOL bAutoDelete);
};

class CFileException : public CException {
    DECLARE_DYNAMIC(CFileException)
public:
    enum {
        none = 0,
        generic = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14,
    };

    explicit CFileException(int cause = CFileException::none, LONG lOsError = -1,
                            LPCTSTR lpszArchiveName = NULL);

    // The cause for a GetLastError code.
    static int PASCAL OsErrorToException(LONG lOsError);
    [[noreturn]] static void PASCAL ThrowOsError(LONG lOsError, LPCTSTR lpszFileName = NULL);

    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = NULL) override;

    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;
};

class CArchiveException : public CException {
    DECLARE_DYNAMIC(CArchiveException)
public:
    enum {
        none = 0,
        generic = 1,
        readOnly = 2,
        endOfFile = 3,
        writeOnly = 4,
        badIndex = 5,
        badClass = 6,
        badSchema = 7,
    };

    explicit CArchiveException(int cause = CArchiveException::none, LPCTSTR lpszArchiveName = NULL);

    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = NULL) override;

    int m_cause;
    CString m_strFileName;
};

[[noreturn]] void AFXAPI AfxThrowMemoryException();
[[noreturn]] void AFXAPI AfxThrowNotSupportedException();
[[noreturn]] void AFXAPI AfxThrowUserException();
[[noreturn]] void AFXAPI AfxThrowFileException(int cause, LONG lOsError = -1, LPCTSTR lpszFileName = NULL);
[[noreturn]] void AFXAPI AfxThrowArchiveException(int cause, LPCTSTR lpszArchiveName = NULL);

// Where ReportError shows its text. The windowing part of the framework installs its message box;
// until then the text goes to the platform trace and the answer is IDOK.
typedef int (*AFX_PFN_MESSAGEBOX)(LPCTSTR lpszText, UINT nType, UINT nIDHelp);
AFX_PFN_MESSAGEBOX AFXAPI AfxSetMessageBoxHandler(AFX_PFN_MESSAGEBOX pfnHandler);
int AFXAPI AfxReportMessage(LPCTSTR lpszText, UINT nType, UINT nIDHelp);

// ---- TRY / CATCH ------------------------------------------------------------------------------------
// One link per TRY block on the thread's chain: it owns the exception its CATCH took.
struct AFX_EXCEPTION_LINK {
    AFX_EXCEPTION_LINK* m_pLinkPrev;
    CException* m_pException;
    AFX_EXCEPTION_LINK();
    ~AFX_EXCEPTION_LINK();
    AFX_EXCEPTION_LINK(const AFX_EXCEPTION_LINK&) = delete;
    AFX_EXCEPTION_LINK& operator=(const AFX_EXCEPTION_LINK&) = delete;
};

// THROW_LAST: the innermost block gives up its exception, which travels on.
void AFXAPI AfxThrowLastCleanup();
// THROW(e): a block that holds e gives it up before it is thrown again.
void AFXAPI AfxReleaseException(CException* pException);
template <class T>
[[noreturn]] inline void AfxThrowPointer(T* pException) {
    AfxReleaseException(pException);
    throw pException;
}

#define TRY                                  \
    {                                        \
        AFX_EXCEPTION_LINK _afxExceptionLink; \
        try {
#define CATCH(class, e)     \
    }                       \
    catch (class * e) {     \
        (void)e;            \
        _afxExceptionLink.m_pException = e;
#define AND_CATCH(class, e) \
    }                       \
    catch (class * e) {     \
        (void)e;            \
        _afxExceptionLink.m_pException = e;
#define END_CATCH \
    }             \
    }
#define CATCH_ALL(e) CATCH(CException, e)
#define AND_CATCH_ALL(e) AND_CATCH(CException, e)
#define END_CATCH_ALL END_CATCH
#define END_TRY END_CATCH

#define THROW(e) AfxThrowPointer(e)
#define THROW_LAST() (AfxThrowLastCleanup(), throw)
#define DELETE_EXCEPTION(e) \
    do {                    \
        (e)->Delete();      \
    } while (0)
#define NO_CPP_EXCEPTION(expr)
