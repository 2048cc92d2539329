// The K commands that make, clear and close documents and that ask about files and drives, and
// the system variables of the program's version and directories.
#pragma once
#include <afx.h>

#include <cstdint>

// file_new: a document of the type on the channel (presets only while none is open; titles only
// through the channels); 1 when one was made.
int cmd_file_new(int type, int channel);
// file_close: the windows of the matching documents closed as the user closes them (the closing
// rules decide); the number of windows asked to close.
int cmd_file_close(int type, int number, int channel, int all);
// clear: the document of the kind found or made, then emptied as one undo step.
void cmd_clear(int type, int doc);
int cmd_file_info(const char* name, int searchpath);
// The same run from code as a user's command (recorded for undo and macros) with the flags.
intptr_t perform_file_info(int flags, const char* name, int searchpath);
intptr_t perform_file_new(int flags, int type, int channel);
intptr_t perform_file_close(int flags, int type, int number, int channel, int all);
intptr_t perform_clear(int flags, int type, int doc);

// Set by hires_record: titles are recorded at high resolution (the ramp size check is off). Starts
// at 0.
extern int32_t g_hiresRecord;

void register_document_commands();
