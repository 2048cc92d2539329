// Runs every converter of one copy over the same inputs and returns all output bytes in one vector.
#pragma once
#include <cstdint>
#include <vector>

std::vector<uint8_t> ProbeEditorCopy();
std::vector<uint8_t> ProbeModuleCopy();
