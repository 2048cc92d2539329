// The application framework's core: objects and run-time classes, strings, exceptions, files,
// archives and module state. Other parts of the framework add their headers below.
#pragma once
#include "windows.h"

#include "afxcore.h"
#include "afxstr.h"
#include "afxobj.h"
#include "afxexcept.h"
#include "afxtime.h"
#include "afxfile.h"
#include "afxarch.h"
#include "afxstate.h"
