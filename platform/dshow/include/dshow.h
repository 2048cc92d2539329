// The media graph for applications: interfaces, identifiers, results and events.
#pragma once
#include "amvideo.h"
#include "control.h"
#include "evcode.h"
#include "strmif.h"
#include "uuids.h"
#include "vfwmsgs.h"
