// Ids the application framework itself asks the resource chain for.
#pragma once

#define AFX_IDS_APP_TITLE 0xE000      // 57344
#define AFX_IDS_OPENFILE 0xF000       // 61440
#define AFX_IDS_SAVEFILE 0xF001       // 61441
#define AFX_IDS_ALLFILTER 0xF002      // 61442
#define AFX_IDS_UNTITLED 0xF003       // 61443
#define AFX_IDP_ASK_TO_SAVE 0xF103    // 61699
