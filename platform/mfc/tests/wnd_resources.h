// Ids of the window half's test resources (shared by the script and the tests).
#pragma once

#define IDD_WND_FORM 100
#define IDC_WND_NAME 1001
#define IDC_WND_CHECK 1002
#define IDC_WND_COLOUR 1003
#define IDC_WND_NUMBER 1004
#define IDC_WND_RADIO1 1010
#define IDC_WND_RADIO2 1011
#define IDC_WND_RADIO3 1012
#define IDC_WND_AFTER 1013

#define IDD_WND_PARSE 110
#define IDC_WND_TEXT 1101

#define IDD_WND_PAGE1 200
#define IDD_WND_PAGE2 201
#define IDD_WND_PAGE3 202
#define IDC_WND_PAGE_EDIT 2001

#define IDD_WND_FILECHILD 300
#define IDC_WND_FILE_EXTRA 3001

#define IDS_WND_TIP_BUTTON 1501
#define IDS_WND_TIP_COMMAND 1502
#define IDC_WND_TIP_BUTTON 1501
#define IDC_WND_TIP_EDIT 1503
#define IDS_WND_PAGE2_TITLE 1600
