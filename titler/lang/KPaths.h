// Path functions over the framework string. A path splits into drive ("C:"), directory (with its
// backslashes), file name and extension (with its dot); parts are cut to 255 characters and joined
// paths to 259, so no buffer overflows. A root is "\" or a drive followed by a backslash ("C:\").
// Each function changes the given string in place unless it says otherwise.
#pragma once
#include <afx.h>

// A UNC path, or a drive followed by a backslash.
BOOL path_is_absolute(const char* path);
BOOL path_is_unc(const char* path);
BOOL path_is_root(const char* path);
BOOL path_has_dot(const char* path);
BOOL path_has_drive(const char* path);
// The path's drive and directory without trailing backslash equal the directory (case kept);
// FALSE when either is empty.
BOOL path_in_directory(const char* path, const char* directory);
// The file title as the system's query gives it.
void path_file_title(CString& path);
// Drive and directory; with strip, one trailing backslash goes unless the result is a root.
void path_directory(CString& path, BOOL strip);
// The directory without the drive; strip as above.
void path_parent_dir(CString& path, BOOL strip);
void path_drive(CString& path);
void path_name_ext(CString& path);
void path_name(CString& path);
void path_extension(CString& path);
// A non-empty path gets the new extension.
void path_set_extension(CString& path, const char* extension);
void path_split(const char* path, CString& drive, CString& directory, CString& name,
                CString& extension);
// The drive, and the directory (stripped unless a root) with the file name without extension.
void path_split_drive_stem(const char* path, CString& drive, CString& rest);
// Appends a backslash unless there is one; an empty path becomes "\".
void path_add_backslash(CString& path);
// Resolves a path against a base folder; within keeps the result under the base's folder.
// Answers 1, or 0 when it cannot.
int path_resolve(CString& result, const char* base, const char* path, BOOL within);
// An absolute path that begins with the base and a backslash (case ignored) loses that part.
void path_make_relative(CString& path, const char* base);
// A non-empty relative path gets the directory in front.
void path_prepend_dir(CString& path, const char* directory);
// A drive path on a network drive becomes its UNC form; 1 when done (also for an empty or UNC
// path), 0 for a relative path or a local drive.
int path_to_unc(CString& path);
// The remote name of a network drive; 1, or 0 when it is none.
int get_network_connection(CString& result, const char* drive);
// The local drive of the first connection whose remote name begins the UNC path; 1 when found.
int find_network_drive(CString& result, const char* uncPath);
// A UNC path under a connected drive becomes the drive and the rest; 1 when done (also for an
// empty path), 0 otherwise.
int path_from_unc(CString& path);
// Counts the number at the end of the file name up (t9 becomes t10 while the name may grow, else
// t0) or down (a10 becomes a9, a1 becomes a).
void path_increment_number(CString& path);
void path_decrement_number(CString& path);
