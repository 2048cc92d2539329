// The platform's surface in the form the programs include it. The drawing and window layers join in
// when the including target links them.
#pragma once
#include "windef.h"
#include "winerror.h"
#include "winbase.h"
#include "winreg.h"
#include "winnls.h"
#include "winnetwk.h"
#include "timeapi.h"
#include "wincrt.h"
#if __has_include("wingdi.h")
#include "wingdi.h"
#endif
#if __has_include("winuser.h")
#include "winuser.h"
#endif
// Controls, dialogs and menus of the window layer, each in its own header.
#if __has_include("winctrl.h")
#include "winctrl.h"
#endif
#if __has_include("windlg.h")
#include "windlg.h"
#endif
#if __has_include("winmenu.h")
#include "winmenu.h"
#endif
