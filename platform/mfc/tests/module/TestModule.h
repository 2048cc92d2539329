// A shared library that uses the framework, to show that each module keeps its own state.
#pragma once
#include "afx.h"

#define TESTMODULE_API __attribute__((visibility("default")))

TESTMODULE_API AFX_MODULE_STATE* TestModuleState();
TESTMODULE_API CRuntimeClass* TestModuleClass();
// The module's class of the name "CModuleTwin" (the test program has one of its own).
TESTMODULE_API CRuntimeClass* TestModuleTwin();
// The resource handle this module sees when its exported functions switch to their own state.
TESTMODULE_API HINSTANCE TestModuleResourceHandle();
TESTMODULE_API void TestModuleSetResourceHandle(HINSTANCE h);
// FromName as called from inside the module.
TESTMODULE_API CRuntimeClass* TestModuleFromName(const char* name);
