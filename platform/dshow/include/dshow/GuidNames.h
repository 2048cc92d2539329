// Names of the media graph's GUIDs for traces: GuidNames[guid] gives "MEDIATYPE_Video" and so on,
// or "Unknown GUID Name" for one it does not know.
#pragma once
#include "guiddef.h"

class CGuidNameList {
public:
    const char* operator[](const GUID& guid) const;
};
extern CGuidNameList GuidNames;
