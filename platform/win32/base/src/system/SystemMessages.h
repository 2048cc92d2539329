// The system message table.
#pragma once
#include "windef.h"

namespace plat::system {

// The text of a system error code or HRESULT without its line end, or nullptr.
const char* SystemMessageText(DWORD code);

}  // namespace plat::system
