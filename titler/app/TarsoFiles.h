// File-system queries of the application.
#pragma once
#include <afx.h>

// The maximum file-name component length the volume reports for the drive of the path (a
// trailing backslash is added; an empty path asks the default drive's root); 8 when the query
// fails or reports 12.
int GetMaxNameLength(const char* drivePath);

// Reads a whole text file into text; FALSE when it cannot be read.
BOOL TarsoFileReadAscii(const char* path, CString& text);

class RASTER;
// The name of the video standard of the raster: 1 for a named standard, 0 with "Custom" for any
// other raster or "Unknown" for an empty one.
int GetRasterStandardName(const RASTER& raster, CString& text);
