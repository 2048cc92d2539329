// DEBUG_OPTIONS: the title designer's tuning and debugging switches, as far as the imaging,
// marker and glyph-cache code read them. Not stored between runs: each start begins from the
// defaults.
#pragma once

class DEBUG_OPTIONS {
public:
    int wire_over = 0;
    int idle_slice = 50;
    int read_timeout = 1000;
    int tvres = 0;
    int markers = 1;
    int prompt_if_converting = 0;
    // The glyph cache's limit in millions of bytes; below 1 the default limit.
    int cache_size = 0;
    // The glyph manager traces what it creates and finds.
    int gm_trace = 0;
    // Each idle pass runs the glyph manager's consistency check.
    int gm_sanity = 0;
};

// The options in force.
DEBUG_OPTIONS* GetDebugOptions();
