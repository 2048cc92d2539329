// The framework's own texts, used when no resource module of the program holds them.
#include "AppInternal.h"

namespace {

// Finds a text by its ID, first among the string resources and then in a built-in table.
// AfxLoadFrameworkString is the way in for callers that want both steps; FrameworkText looks in
// the table alone. A program can therefore replace a built-in text by giving a string resource the
// same ID. Texts with %1 are handed out as they stand, and nothing here fills in the placeholder.
struct FrameworkString {
    UINT nID;
    LPCTSTR lpszText;
};

// The order of the entries is free, but each ID should appear once: the search returns the first
// match, so a second entry would never be reached.
const FrameworkString g_texts[] = {
    {AFX_IDS_IDLEMESSAGE, "Ready"},
    {AFX_IDS_HELPMODEMESSAGE, "Select an object on which to get Help"},
    {AFX_IDS_OPENFILE, "Open"},
    {AFX_IDS_SAVEFILE, "Save As"},
    {AFX_IDS_ALLFILTER, "All Files (*.*)"},
    {AFX_IDS_UNTITLED, "Untitled"},
    {AFX_IDS_SAVEFILECOPY, "Save Copy As"},
    {AFX_IDS_UNNAMED_FILE, "an unnamed file"},
    {AFX_IDP_INVALID_FILENAME, "Invalid file name."},
    {AFX_IDP_FAILED_TO_OPEN_DOC, "The document could not be opened."},
    {AFX_IDP_FAILED_TO_SAVE_DOC, "The document could not be saved."},
    {AFX_IDP_ASK_TO_SAVE, "Save changes to %1?"},
    {AFX_IDP_FAILED_TO_CREATE_DOC, "A new document could not be created."},
    {AFX_IDP_FILE_TOO_LARGE, "The file is too large to open."},
    {AFX_IDP_FAILED_TO_START_PRINT, "The print job could not be started."},
    {AFX_IDP_FAILED_TO_LAUNCH_HELP, "Help could not be started."},
    {AFX_IDP_INTERNAL_FAILURE, "Internal application error."},
    {AFX_IDP_COMMAND_FAILURE, "The command failed."},
    {AFX_IDP_FAILED_MEMORY_ALLOC, "There is not enough memory for this operation."},
    {AFX_IDP_UNREG_DONE, "The application's entries were removed from the registry."},
    {AFX_IDP_UNREG_FAILURE, "Not all of the application's registry entries could be removed."},
    {AFX_IDP_DLL_LOAD_FAILED, "A library of the application could not be loaded."},
    {AFX_IDP_DLL_BAD_VERSION, "A library of the application has the wrong version."},
    {AFX_IDP_FAILED_INVALID_FORMAT, "%1 is not in the expected format."},
    {AFX_IDP_FAILED_INVALID_PATH, "%1 was not found. Check the path and the file name."},
    {AFX_IDP_FAILED_DISK_FULL, "The disk is full; %1 could not be written."},
    {AFX_IDP_FAILED_ACCESS_READ, "%1 cannot be read: it is in use or access is denied."},
    {AFX_IDP_FAILED_ACCESS_WRITE,
     "%1 cannot be written: it is read-only, in use, or access is denied."},
    {AFX_IDP_FAILED_IO_ERROR_READ, "An unexpected error occurred while reading %1."},
    {AFX_IDP_FAILED_IO_ERROR_WRITE, "An unexpected error occurred while writing %1."},
    {AFX_IDP_FAILED_TO_CONNECT, "The link could not be connected."},
    {AFX_IDP_SERVER_BUSY, "The server is busy."},
    {AFX_IDP_FAILED_TO_LAUNCH, "The server application could not be started."},
    {AFX_IDP_FAILED_TO_REGISTER, "The server could not be registered."},
    {AFX_IDP_FAILED_TO_AUTO_REGISTER, "The registry entries could not be updated."},
    {AFX_IDP_GET_NOT_SUPPORTED, "This property cannot be read."},
    {AFX_IDP_SET_NOT_SUPPORTED, "This property cannot be changed."},
    {AFX_IDP_FAILED_TO_CREATE, "The object could not be created."},
};

}  // namespace

namespace plat::mfc {

// Returns a pointer to a string literal, valid for the whole run and not to be freed, or NULL for
// an ID that is not in the table.
LPCTSTR FrameworkText(UINT nID) {
    for (const FrameworkString& s : g_texts)
        if (s.nID == nID)
            return s.lpszText;
    return NULL;
}

}  // namespace plat::mfc

BOOL AFXAPI AfxLoadFrameworkString(CString& rString, UINT nID) {
    // The resources must be asked first, or the table would hide a program's own wording or
    // translation.
    if (rString.LoadString(nID))
        return TRUE;
    if (LPCTSTR lpszText = plat::mfc::FrameworkText(nID)) {
        rString = lpszText;
        return TRUE;
    }
    // Emptied so that a caller who ignores the FALSE does not go on with an old text.
    rString.Empty();
    return FALSE;
}
