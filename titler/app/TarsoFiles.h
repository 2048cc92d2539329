// File-system queries of the application.
#pragma once
#include <afx.h>

// The maximum file-name component length the volume reports for the drive of the path (a
// trailing backslash is added; an empty path asks the default drive's root); 8 when the query
// fails or reports 12.
int GetMaxNameLength(const char* drivePath);

// Reads a whole text file into text (others may not write it meanwhile). A file that begins with
// the bytes FF FE is UTF-16 and comes in the program's code page. FALSE on any failure.
BOOL TarsoFileReadAscii(const char* path, CString& text);
// The path exists (a file or a folder).
BOOL FileExists(const char* path);
// The file's last-write date in the user's short date format, a blank and the time in the user's
// time format; empty when the file cannot be opened or its time read.
CString FileDateText(const char* path);

class RASTER;
// The name of the video standard of the raster: 1 for a named standard, 0 with "Custom" for any
// other raster or "Unknown" for an empty one.
int GetRasterStandardName(const RASTER& raster, CString& text);
