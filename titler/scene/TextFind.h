// Find and replace over the letters of a title, in document order across its text fields.
#pragma once
#include <string>

class LETTER;

// The body of text_find: a null replacement finds only.
LETTER* cmd_text_find(const char* find, const char* replace, int matchCase, int wholeWord, int reverse, int all,
                      int quiet);
// The body of text_replace: the selection of the current document gives way to the text.
LETTER* cmd_text_replace(const char* replace);
// Text of the language (ANSI code page, double-byte pairs included) as UTF-16 codes.
std::wstring WidenCommandText(const char* text);
// Whether a letter's code and a character are the same (with matchCase 0, after upper-casing).
bool CodesMatch(unsigned code, unsigned character, int matchCase);

void register_find_commands();
