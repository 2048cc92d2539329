// The object linking layer on top of the component-object library: its initialisation and the
// release of data-transfer media. Drag and drop and the clipboard functions belong to the window
// manager, which declares them where it implements them.
#pragma once
#include "objbase.h"
#include "ocidl.h"
#include "oleidl.h"

// Initialises the thread as a single-threaded apartment (CoInitializeEx) and counts OLE's own
// initialisation: S_OK the first time on a thread, S_FALSE after; RPC_E_CHANGED_MODE on a thread
// initialised multithreaded.
STDAPI OleInitialize(LPVOID pvReserved);
STDAPI_(void) OleUninitialize();

// Frees a medium as its type says: a global block, a file (deleted, the name freed), a stream or
// storage (released); with pUnkForRelease only the interfaces are released and then that object.
// GDI and metafile media belong to the drawing layer and are left alone. The medium is cleared.
STDAPI_(void) ReleaseStgMedium(LPSTGMEDIUM pmedium);
