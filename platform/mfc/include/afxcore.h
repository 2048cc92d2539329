// Basic definitions of the application framework: calling-convention and export macros, the
// diagnostic macros (quiet in this build), POSITION, and the module-local visibility marker.
#pragma once
#include "windows.h"

#define AFXAPI
#define AFX_CDECL
#define AFX_DATA
#define AFX_CORE_DATA
#define AFX_EXT_CLASS
#define AFX_EXT_API
#define AFX_EXT_DATA
#define AFX_NOVTABLE
#define AFX_INLINE inline
#define AFX_STATIC static
#define AFX_STATIC_DATA static

// Code and data that every module keeps for itself (its class registry, its module state): never
// exported, so one module's copy never stands in for another's.
#define AFX_MODULE_LOCAL __attribute__((visibility("hidden")))

#ifndef _AFX
#define _AFX
#endif
#ifndef _MBCS
#define _MBCS
#endif

// Diagnostics. The build has no debug variant of the framework: the checks compile to nothing but
// their arguments still have to be well formed.
void AFX_CDECL AfxTrace(LPCTSTR lpszFormat, ...) __attribute__((format(printf, 1, 2)));
#define TRACE 1 ? (void)0 : ::AfxTrace
#define TRACE0(sz) ((void)0)
#define TRACE1(sz, p1) ((void)0)
#define TRACE2(sz, p1, p2) ((void)0)
#define TRACE3(sz, p1, p2, p3) ((void)0)
#define ASSERT(f) ((void)0)
#define VERIFY(f) ((void)(f))
#define ASSERT_VALID(pOb) ((void)0)
#define ASSERT_KINDOF(class_name, object) ((void)0)
#define ASSERT_POINTER(p, type) ((void)0)
#define ASSERT_NULL_OR_POINTER(p, type) ((void)0)
#define DEBUG_ONLY(f) ((void)0)
#define UNUSED(x)
#define UNUSED_ALWAYS(x) (void)(x)
#define DEBUG_NEW new
#define THIS_FILE __FILE__

BOOL AFXAPI AfxIsValidAddress(const void* lp, UINT nBytes, BOOL bReadWrite = TRUE);
BOOL AFXAPI AfxIsValidString(LPCSTR lpsz, int nLength = -1);

// Positions in the framework's lists and maps: an opaque pointer.
struct __POSITION {};
typedef __POSITION* POSITION;
#define BEFORE_START_POSITION ((POSITION)-1L)

#ifndef _MAX_PATH
#define _MAX_PATH 260
#endif
