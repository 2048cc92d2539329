// The application framework for programs: the core (afx.h), collections, command targets and
// command UI, threads, documents and templates, the application object, and the window half:
// windows, drawing, controls, dialogs and the tracker. Frames and views add their headers here.
#pragma once
#include "afx.h"
#include "afxres.h"
#include "afxcoll.h"
#include "afxcmd.h"
#include "afxhooks.h"
#include "afxthread.h"
#include "afxdoc.h"
#include "afxadv.h"
#include "afxapp.h"
#include "afxgeom.h"
#include "afxdc.h"
#include "afxwnd.h"
#include "afxctrl.h"
#include "afxcmn.h"
#include "afxdlgs.h"
#include "afxtrack.h"
#include "afxframe.h"
#include "afxview.h"
#include "afxext.h"
