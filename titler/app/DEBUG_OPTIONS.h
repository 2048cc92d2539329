// DEBUG_OPTIONS: the title designer's tuning and debugging switches, as far as the imaging and
// marker code read them. Not stored between runs: each start begins from the defaults.
#pragma once

class DEBUG_OPTIONS {
public:
    int wire_over = 0;
    int markers = 1;
    int prompt_if_converting = 0;
};

// The options in force.
DEBUG_OPTIONS* GetDebugOptions();
