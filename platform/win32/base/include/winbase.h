// Kernel services: objects, synchronisation, threads, memory, files, modules, system information.
#pragma once
#include "windef.h"
#include "winerror.h"
#include "w32kernel.h"
#include "w32file.h"
#include "w32system.h"
#include "w32res.h"
