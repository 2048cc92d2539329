// The framework's exceptions: causes, texts, the throw helpers and the TRY blocks' ownership.
#include <algorithm>
#include <cstring>
#include <string>

#include "afx.h"
#include "plat/Trace.h"

// Turns failures into exception objects with a cause and a readable text, and decides who frees
// them. The AfxThrow helpers build an object and hand it to AfxThrowPointer; GetErrorMessage later
// maps the cause to a sentence, and ReportError shows it through a replaceable message handler.
// AFX_EXCEPTION_LINK objects form a chain per thread, and a link still holding an exception when
// it is destroyed calls Delete on it. Delete, in turn, clears the pointer from the chain, so one
// object is not freed twice.
IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CSimpleException, CException)
IMPLEMENT_DYNAMIC(CMemoryException, CSimpleException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CSimpleException)
IMPLEMENT_DYNAMIC(CUserException, CSimpleException)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)

namespace {

// The innermost link of the calling thread. Links push themselves on construction and pop on
// destruction, so they must be destroyed in reverse order on the thread that made them, as local
// objects are.
thread_local AFX_EXCEPTION_LINK* t_pLinkTop = nullptr;

// Stands in until a handler is set: it writes the text to the trace and answers as if OK had been
// pressed.
int DefaultMessageBox(LPCTSTR lpszText, UINT, UINT) {
    plat::Trace("%s\n", lpszText ? lpszText : "");
    return IDOK;
}
// Never null, because AfxSetMessageBoxHandler swaps NULL for the default; AfxReportMessage relies
// on that. Unlike the link chain, it is shared by all threads.
AFX_PFN_MESSAGEBOX g_pfnMessageBox = DefaultMessageBox;

BOOL CopyMessage(const std::string& text, LPTSTR lpszError, UINT nMaxError) {
    // Zero must be caught first: nMaxError is unsigned, and 0 - 1 would wrap to a huge length.
    if (!lpszError || nMaxError == 0)
        return FALSE;
    // Leaves room for the ending null. With a buffer of 5, "Out of memory." is cut from 14
    // characters to the 4 of "Out ", and the result is still TRUE.
    size_t n = std::min<size_t>(text.size(), nMaxError - 1);
    std::memcpy(lpszError, text.data(), n);
    lpszError[n] = '\0';
    return TRUE;
}

std::string WithName(const char* format, const CString& name) {
    // An empty name still gives a whole sentence, such as "Access to an unnamed file was denied."
    // The pointer may refer to the text inside name, so it is good only while name is unchanged.
    const char* inserts[1] = {name.IsEmpty() ? "an unnamed file" : static_cast<LPCTSTR>(name)};
    CString text;
    AfxFormatStrings(text, format, inserts, 1);
    return static_cast<LPCTSTR>(text);
}

}  // namespace

// ---- CException -----------------------------------------------------------------------------------

CException::CException(BOOL bAutoDelete) : m_bAutoDelete(bAutoDelete) {}

CException::~CException() = default;

void CException::Delete() {
    // Objects made with FALSE, such as the static memory exception, are left alone, so handlers
    // can call Delete on whatever they caught.
    if (m_bAutoDelete > 0) {
        // Must come before the delete: a link still holding this pointer would otherwise call
        // Delete on freed memory when it is destroyed.
        AfxReleaseException(this);
        delete this;
    }
}

// The base has no text of its own. It still empties the buffer and the help context, so a caller
// that ignores the FALSE reads no leftovers.
BOOL CException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) {
    if (pnHelpContext)
        *pnHelpContext = 0;
    if (lpszError && nMaxError)
        *lpszError = '\0';
    return FALSE;
}

int CException::ReportError(UINT nType, UINT nMessageID) {
    char buf[512];
    CString text;
    // Texts are tried in order: the exception's own, cut to 511 characters, then the caller's
    // resource string, then a fixed sentence. An ID that fails to load leaves text empty and so
    // ends at the fixed sentence too.
    if (GetErrorMessage(buf, sizeof buf, NULL) && buf[0])
        text = buf;
    else if (nMessageID)
        text.LoadString(nMessageID);
    if (text.IsEmpty())
        text = "No error message is available.";
    return AfxReportMessage(text, nType, 0);
}

// Returns the handler that was in place, so a caller can set its own for a while and then put the
// old one back. NULL brings back the trace-only default.
AFX_PFN_MESSAGEBOX AFXAPI AfxSetMessageBoxHandler(AFX_PFN_MESSAGEBOX pfnHandler) {
    AFX_PFN_MESSAGEBOX previous = g_pfnMessageBox;
    g_pfnMessageBox = pfnHandler ? pfnHandler : DefaultMessageBox;
    return previous;
}

int AFXAPI AfxReportMessage(LPCTSTR lpszText, UINT nType, UINT nIDHelp) {
    return g_pfnMessageBox(lpszText, nType, nIDHelp);
}

// The default form is for objects made with new, which Delete frees. The other form, given FALSE,
// is for objects with static lifetime.
CMemoryException::CMemoryException() : CSimpleException(TRUE) {}
CMemoryException::CMemoryException(BOOL bAutoDelete) : CSimpleException(bAutoDelete) {}

BOOL CMemoryException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) {
    if (pnHelpContext)
        *pnHelpContext = 0;
    return CopyMessage("Out of memory.", lpszError, nMaxError);
}

CNotSupportedException::CNotSupportedException() : CSimpleException(TRUE) {}
CNotSupportedException::CNotSupportedException(BOOL bAutoDelete) : CSimpleException(bAutoDelete) {}

BOOL CNotSupportedException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError,
                                             UINT* pnHelpContext) {
    if (pnHelpContext)
        *pnHelpContext = 0;
    return CopyMessage("An unsupported operation was attempted.", lpszError, nMaxError);
}

CUserException::CUserException() : CSimpleException(TRUE) {}
CUserException::CUserException(BOOL bAutoDelete) : CSimpleException(bAutoDelete) {}

// ---- CFileException -------------------------------------------------------------------------------

CFileException::CFileException(int cause, LONG lOsError, LPCTSTR lpszArchiveName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszArchiveName) {}

// Folds many Windows error codes into the few causes that have a text; 80 and 183, where the
// target already exists, both become accessDenied. The exact code is not lost when thrown through
// ThrowOsError, which keeps it in m_lOsError.
int PASCAL CFileException::OsErrorToException(LONG lOsError) {
    switch (lOsError) {
    // Zero maps to none, yet ThrowOsError still throws for it, so callers must test for failure
    // first.
    case 0: return none;
    case 2: return fileNotFound;        // ERROR_FILE_NOT_FOUND
    case 3: return badPath;             // ERROR_PATH_NOT_FOUND
    case 4: return tooManyOpenFiles;    // ERROR_TOO_MANY_OPEN_FILES
    case 5: return accessDenied;        // ERROR_ACCESS_DENIED
    case 6: return fileNotFound;        // ERROR_INVALID_HANDLE
    case 11: return invalidFile;        // ERROR_BAD_FORMAT
    case 12: return accessDenied;       // ERROR_INVALID_ACCESS
    case 15: return badPath;            // ERROR_INVALID_DRIVE
    case 16: return removeCurrentDir;   // ERROR_CURRENT_DIRECTORY
    case 17: return badPath;            // ERROR_NOT_SAME_DEVICE
    case 18: return fileNotFound;       // ERROR_NO_MORE_FILES
    case 19: return accessDenied;       // ERROR_WRITE_PROTECT
    case 20: return hardIO;             // ERROR_BAD_UNIT
    case 21: return hardIO;             // ERROR_NOT_READY
    case 22: return hardIO;             // ERROR_BAD_COMMAND
    case 23: return hardIO;             // ERROR_CRC
    case 24: return badSeek;            // ERROR_BAD_LENGTH
    case 25: return badSeek;            // ERROR_SEEK
    case 26: return invalidFile;        // ERROR_NOT_DOS_DISK
    case 27: return badSeek;            // ERROR_SECTOR_NOT_FOUND
    case 29: return accessDenied;       // ERROR_WRITE_FAULT
    case 30: return badSeek;            // ERROR_READ_FAULT
    case 31: return hardIO;             // ERROR_GEN_FAILURE
    case 32: return sharingViolation;   // ERROR_SHARING_VIOLATION
    case 33: return lockViolation;      // ERROR_LOCK_VIOLATION
    case 34: return badSeek;            // ERROR_WRONG_DISK
    case 36: return tooManyOpenFiles;   // ERROR_SHARING_BUFFER_EXCEEDED
    case 38: return endOfFile;          // ERROR_HANDLE_EOF
    case 39: return diskFull;           // ERROR_HANDLE_DISK_FULL
    case 53: return badPath;            // ERROR_BAD_NETPATH
    case 54: return accessDenied;       // ERROR_NETWORK_BUSY
    case 55: return badPath;            // ERROR_DEV_NOT_EXIST
    case 65: return accessDenied;       // ERROR_NETWORK_ACCESS_DENIED
    case 67: return badPath;            // ERROR_BAD_NET_NAME
    case 80: return accessDenied;       // ERROR_FILE_EXISTS
    case 82: return accessDenied;       // ERROR_CANNOT_MAKE
    case 87: return badPath;            // ERROR_INVALID_PARAMETER
    case 108: return lockViolation;     // ERROR_DRIVE_LOCKED
    case 111: return badPath;           // ERROR_BUFFER_OVERFLOW
    case 112: return diskFull;          // ERROR_DISK_FULL
    case 113: return tooManyOpenFiles;  // ERROR_NO_MORE_SEARCH_HANDLES
    case 123: return badPath;           // ERROR_INVALID_NAME
    case 131: return badSeek;           // ERROR_NEGATIVE_SEEK
    case 132: return badSeek;           // ERROR_SEEK_ON_DEVICE
    case 144: return badPath;           // ERROR_DIR_NOT_ROOT
    case 145: return removeCurrentDir;  // ERROR_DIR_NOT_EMPTY
    case 161: return badPath;           // ERROR_BAD_PATHNAME
    case 167: return lockViolation;     // ERROR_LOCK_FAILED
    case 170: return accessDenied;      // ERROR_BUSY
    case 183: return accessDenied;      // ERROR_ALREADY_EXISTS
    case 206: return badPath;           // ERROR_FILENAME_EXCED_RANGE
    case 267: return badPath;           // ERROR_DIRECTORY
    // Codes not listed, such as 1, end here and get the "unexpected error" text.
    default: return generic;
    }
}

void PASCAL CFileException::ThrowOsError(LONG lOsError, LPCTSTR lpszFileName) {
    AfxThrowFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
}

BOOL CFileException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) {
    // Indexed by m_cause, so the order must follow the cause enumeration; a new cause needs its
    // text at the same place. OS error 5 becomes accessDenied, whose entry gives "Access to a.txt
    // was denied." for a.txt.
    static const char* const texts[] = {
        "No error occurred while accessing %1.",
        "An unexpected error occurred while accessing %1.",
        "%1 was not found.",
        "%1 contains an invalid path.",
        "%1 could not be opened because there are too many open files.",
        "Access to %1 was denied.",
        "An invalid file handle was associated with %1.",
        "%1 could not be removed because it is the current directory.",
        "%1 could not be created because the directory is full.",
        "Seek failed on %1.",
        "A hardware I/O error was reported while accessing %1.",
        "A sharing violation occurred while accessing %1.",
        "A locking violation occurred while accessing %1.",
        "Disk full while accessing %1.",
        "An attempt was made to access %1 past its end.",
    };
    if (pnHelpContext)
        *pnHelpContext = static_cast<UINT>(m_cause);
    // m_cause is a plain int that a caller can set to anything; a value such as 99 takes the
    // generic text instead of reading past the table. endOfFile must stay the last cause for this
    // test to hold.
    int cause = (m_cause >= 0 && m_cause <= endOfFile) ? m_cause : generic;
    return CopyMessage(WithName(texts[cause], m_strFileName), lpszError, nMaxError);
}

// ---- CArchiveException ----------------------------------------------------------------------------

CArchiveException::CArchiveException(int cause, LPCTSTR lpszArchiveName)
    : m_cause(cause), m_strFileName(lpszArchiveName) {}

BOOL CArchiveException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) {
    // The order must follow the archive causes, with badSchema last, since the range check below
    // uses it as the upper end.
    static const char* const texts[] = {
        "No error occurred while reading or writing %1.",
        "An unexpected error occurred while reading or writing %1.",
        "An attempt was made to write to %1 while it was being read.",
        "An unexpected end of file was reached while reading %1.",
        "An attempt was made to read from %1 while it was being written.",
        "%1 has a bad format.",
        "%1 contained an unexpected object.",
        "%1 contains an incorrect schema.",
    };
    if (pnHelpContext)
        *pnHelpContext = static_cast<UINT>(m_cause);
    int cause = (m_cause >= 0 && m_cause <= badSchema) ? m_cause : generic;
    return CopyMessage(WithName(texts[cause], m_strFileName), lpszError, nMaxError);
}

// ---- throwing --------------------------------------------------------------------------------------

void AFXAPI AfxThrowMemoryException() {
    // Made once: when memory runs out there may be none for a new exception.
    static CMemoryException simple(FALSE);
    // The same object is thrown each time. Built with FALSE, it makes Delete do nothing, so it is
    // there for the next failure.
    AfxThrowPointer(&simple);
}

// A heap object with auto-delete on: whoever ends up with it must call Delete, which a TRY link
// does when it still holds the exception at its end.
void AFXAPI AfxThrowNotSupportedException() { AfxThrowPointer(new CNotSupportedException); }

void AFXAPI AfxThrowUserException() { AfxThrowPointer(new CUserException); }

void AFXAPI AfxThrowFileException(int cause, LONG lOsError, LPCTSTR lpszFileName) {
    // The cause alone selects the message; the OS error is stored beside it for callers that need
    // the exact code.
    AfxThrowPointer(new CFileException(cause, lOsError, lpszFileName));
}

void AFXAPI AfxThrowArchiveException(int cause, LPCTSTR lpszArchiveName) {
    AfxThrowPointer(new CArchiveException(cause, lpszArchiveName));
}

// ---- TRY blocks ------------------------------------------------------------------------------------

AFX_EXCEPTION_LINK::AFX_EXCEPTION_LINK() : m_pLinkPrev(t_pLinkTop), m_pException(nullptr) {
    // The former top was saved in m_pLinkPrev by the initializer before being replaced here; the
    // destructor needs it to restore the chain.
    t_pLinkTop = this;
}

AFX_EXCEPTION_LINK::~AFX_EXCEPTION_LINK() {
    // The exception is taken out and the link unhooked before Delete runs, because Delete walks
    // the chain from t_pLinkTop. By then this link is no longer on it, and outer links holding the
    // same pointer are cleared.
    CException* e = m_pException;
    m_pException = nullptr;
    t_pLinkTop = m_pLinkPrev;
    if (e)
        e->Delete();
}

void AFXAPI AfxThrowLastCleanup() {
    // Lets go of the exception without deleting it, so it can travel on to an outer block: the
    // inner link's destructor then finds null, and the object lives until its next holder frees
    // it.
    if (t_pLinkTop)
        t_pLinkTop->m_pException = nullptr;
}

void AFXAPI AfxReleaseException(CException* pException) {
    // Goes through the whole chain rather than stopping at the first match, since nested links may
    // hold the same exception. Only the calling thread's links are reached.
    for (AFX_EXCEPTION_LINK* link = t_pLinkTop; link; link = link->m_pLinkPrev) {
        if (link->m_pException == pException)
            link->m_pException = nullptr;
    }
}
