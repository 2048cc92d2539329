// The shell's small utilities in one include: strings, paths, file names, the registry key, wide
// strings, child-control rectangles and the file search.
#pragma once
#include "shell/FileUtil.h"
#include "shell/PathUtil.h"
#include "shell/RegKey.h"
#include "shell/StringUtil.h"
#include "shell/FileFinder.h"
#include "shell/WideString.h"
#include "shell/WndUtil.h"
