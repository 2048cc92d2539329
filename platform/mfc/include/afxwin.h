// The application framework for programs: the core (afx.h), collections, command targets and
// command UI, threads, documents and templates, and the application object. The window half of the
// framework (windows, dialogs, frames, views) adds its headers here.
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
