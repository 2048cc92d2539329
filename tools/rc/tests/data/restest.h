// Ids of the resource test module; shared with the tests as a C header would be.
#pragma once

#define IDS_HELLO 100
#define IDS_ESCAPES 101
#define IDS_ANSI 102
#define IDS_EMPTY 103
#define IDS_BLOCK_END 111
#define IDS_FAR (0xF000 | 0x0FFF)
#define IDS_GERMAN_ONLY 200

#define IDB_SMALL 300
#define IDD_TEST 400
#define IDD_TEST_EX 401
#define IDM_MAIN 500
#define IDA_MAIN 600
#define IDI_FILM 700
#define IDC_RULER 701
#define IDT_TOOLS 800

#define IDC_NAME 1001
#define IDC_SLIDER (IDC_NAME + 1)
#define ID_FILE_OPEN 0xE101
#define ID_FILE_SAVE 0xE103
#define ID_EDIT_CUT 0xE123

/* C declarations in a header are skipped by the resource compiler. */
struct NotForScripts { int x; };
extern const char* kUnused;
