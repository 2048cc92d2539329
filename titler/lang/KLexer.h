// What the error machinery uses of the lexer: the names of tokens. The lexer itself comes later;
// until then the value kinds and the end of a statement have names, other codes a number.
#pragma once
#include <afx.h>

CString token_name(int code);
