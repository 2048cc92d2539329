// The process's chain of module states, kept by the framework's library.
#pragma once
#include "afxstate.h"

namespace plat::mfc {

// The class of that name: first in `first`'s registry, then in every module's.
CRuntimeClass* FindClass(AFX_MODULE_STATE* first, const char* name);

}  // namespace plat::mfc
