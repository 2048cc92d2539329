// Ids of the frame, view and bar tests' resources (shared by the script and the tests).
#pragma once

// Single-document application: frame menu, accelerators, tool bar and document strings.
#define IDR_FRAME_SDI 128
// Multiple-document application: the main frame and the documents' shared menu.
#define IDR_FRAME_MDIMAIN 130
#define IDR_FRAME_MDIDOC 131
// A second document type for File New's choice.
#define IDR_FRAME_OTHERDOC 132
// Images of a bar made with LoadBitmap and SetButtons.
#define IDB_FRAME_BUTTONS 140
// A form view.
#define IDD_FRAME_FORM 810
#define IDC_FRAME_NAME 8101
#define IDC_FRAME_COUNT 8102
#define IDC_FRAME_PUSH 8103
// A dialog bar.
#define IDD_FRAME_DIALOGBAR 811
#define IDC_FRAME_BARBUTTON 8111
#define IDC_FRAME_BARCHECK 8112

// Commands handled at each stage of the routing, and some without a handler.
#define ID_FRAME_VIEWCMD 32770
#define ID_FRAME_DOCCMD 32771
#define ID_FRAME_FRAMECMD 32772
#define ID_FRAME_APPCMD 32773
#define ID_FRAME_CHECK 32774
#define ID_FRAME_NOHANDLER 32775
#define ID_FRAME_SHARED 32776
#define ID_FRAME_TEXT 32777
#define ID_INDICATOR_FRAMEMODE 32780
