/*
 * Cuts a directory and an extension out of one path and rebuilds the file list from the pattern
 * they form.
 */
#include "app/FILE_SEQUENCE.h"

#include "lang/KPaths.h"

DIRECTORY_FILE_SEQUENCE::DIRECTORY_FILE_SEQUENCE(const char* pattern)
    : m_list(pattern, "", "", FILE_LIST_MASK) {
    TakePath(pattern);
}

void DIRECTORY_FILE_SEQUENCE::TakePath(const char* path) {
    m_directory = path ? path : "";
    path_directory(m_directory, FALSE);
    m_extension = path ? path : "";
    path_extension(m_extension);
}

// The new list starts before its first entry, so the current position is lost.
void DIRECTORY_FILE_SEQUENCE::Rescan() { m_list = FILE_LIST(GetPattern(), "", "", FILE_LIST_MASK); }

void DIRECTORY_FILE_SEQUENCE::SetPath(const char* path) {
    TakePath(path);
    Rescan();
}
