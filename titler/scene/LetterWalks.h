// Walks over the letters of a field by rows, words and separators (the cursor, the selection
// scopes, find and replace and the row layout use them) are members of LETTER; this header keeps
// the walk over the scene tree that finds letters from any node.
#pragma once
#include "scene/LETTER.h"
