// The platform's surface in the form the programs include it.
#pragma once
#include "windef.h"
#include "winerror.h"
#include "winbase.h"
#include "winreg.h"
#include "winnls.h"
#include "winnetwk.h"
#include "timeapi.h"
#include "wincrt.h"
