// The command line: splitting it into arguments and reading the framework's flags.
#include "AppInternal.h"
#include "afxdisp.h"

// Turns the raw command line into one shell command with its file and printer names.
// AfxSplitCommandLine cuts the text into arguments, and ParseParam then takes them one at a time,
// with the switch character already removed, and routes each to the flag or the name handler.
// ParseLast settles the result on the last argument. With no arguments ParseParam is not called,
// so the constructor's values stand: FileNew with a splash screen.
CCommandLineInfo::CCommandLineInfo()
    : m_bShowSplash(TRUE),
      m_bRunEmbedded(FALSE),
      m_bRunAutomated(FALSE),
      m_nShellCommand(FileNew) {}

CCommandLineInfo::~CCommandLineInfo() = default;

void CCommandLineInfo::ParseParam(const TCHAR* pszParam, BOOL bFlag, BOOL bLast) {
    if (bFlag)
        ParseParamFlag(pszParam);
    else
        ParseParamNotFlag(pszParam);
    ParseLast(bLast);
}

void CCommandLineInfo::ParseParamFlag(const char* pszParam) {
    CString flag(pszParam);
    // The shell's own switches keep their case; the OLE switches take any.
    if (flag == "pt") {
        m_nShellCommand = FilePrintTo;
    } else if (flag == "p") {
        m_nShellCommand = FilePrint;
    } else if (flag.CompareNoCase("Unregister") == 0 || flag.CompareNoCase("Unregserver") == 0) {
        m_nShellCommand = AppUnregister;
    } else if (flag.CompareNoCase("Register") == 0 || flag.CompareNoCase("Regserver") == 0) {
        m_nShellCommand = AppRegister;
    } else if (flag == "dde") {
        AfxOleSetUserCtrl(FALSE);
        m_nShellCommand = FileDDE;
    } else if (flag.CompareNoCase("Embedding") == 0) {
        AfxOleSetUserCtrl(FALSE);
        m_bRunEmbedded = TRUE;
        m_bShowSplash = FALSE;
    } else if (flag.CompareNoCase("Automation") == 0) {
        AfxOleSetUserCtrl(FALSE);
        m_bRunAutomated = TRUE;
        m_bShowSplash = FALSE;
    }
}

// Names fill slots by position, and the printer slots open only once "pt" has been seen. So /pt
// a.txt P D O gives file, printer, driver and port, while extra names without a preceding /pt are
// dropped.
void CCommandLineInfo::ParseParamNotFlag(const TCHAR* pszParam) {
    if (m_strFileName.IsEmpty())
        m_strFileName = pszParam;
    else if (m_nShellCommand == FilePrintTo && m_strPrinterName.IsEmpty())
        m_strPrinterName = pszParam;
    else if (m_nShellCommand == FilePrintTo && m_strDriverName.IsEmpty())
        m_strDriverName = pszParam;
    else if (m_nShellCommand == FilePrintTo && m_strPortName.IsEmpty())
        m_strPortName = pszParam;
}

void CCommandLineInfo::ParseLast(BOOL bLast) {
    if (!bLast)
        return;
    // A file name alone means opening it.
    if (m_nShellCommand == FileNew && !m_strFileName.IsEmpty())
        m_nShellCommand = FileOpen;
    // Replaces whatever the flag handlers set, so the two OLE flags alone decide the splash
    // screen.
    m_bShowSplash = !m_bRunEmbedded && !m_bRunAutomated;
}

void AFXAPI AfxSplitCommandLine(LPCTSTR lpszCmdLine, CStringArray& rArgs) {
    rArgs.RemoveAll();
    if (!lpszCmdLine)
        return;
    const char* p = lpszCmdLine;
    for (;;) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p)
            break;
        CString arg;
        bool bQuoted = false;
        while (*p && (bQuoted || (*p != ' ' && *p != '\t'))) {
            if (*p == '\\') {
                // Backslashes are literal unless a quote follows them.
                int nSlashes = 0;
                while (*p == '\\') {
                    ++nSlashes;
                    ++p;
                }
                // Before a quote each pair of backslashes yields one, and an odd one left over
                // makes the quote literal. Three backslashes and a quote give one backslash and a
                // quote character; two give one backslash, and the quote stays for the next round
                // to toggle quoting.
                if (*p == '"') {
                    for (int i = 0; i < nSlashes / 2; ++i)
                        arg += '\\';
                    if (nSlashes % 2) {
                        arg += '"';
                        ++p;
                    }
                } else {
                    for (int i = 0; i < nSlashes; ++i)
                        arg += '\\';
                }
            } else if (*p == '"') {
                // "" inside quotes is a quote.
                if (bQuoted && p[1] == '"') {
                    arg += '"';
                    p += 2;
                } else {
                    bQuoted = !bQuoted;
                    ++p;
                }
            } else {
                arg += *p++;
            }
        }
        // A bare pair of quotes arrives here as an empty argument and still counts.
        rArgs.Add(arg);
    }
}
