// DEBUG_OPTIONS: the title designer's tuning and debugging switches (K class 'debg'), made by the
// debug_options command and held by @debug_options. Not stored between runs: each start begins
// from the command's defaults. A replacement applies only what differs from the object in force.
#pragma once
#include <cstdint>

#include "lang/KOBJ.h"

class DEBUG_OPTIONS : public KOBJ {
    DECLARE_SERIAL(DEBUG_OPTIONS)
    DECLARE_KCLASS(DEBUG_OPTIONS)
public:
    // The command's defaults.
    DEBUG_OPTIONS();
    DEBUG_OPTIONS(const DEBUG_OPTIONS& other);
    // The 21 values only (tests keep and put back the options this way).
    DEBUG_OPTIONS& operator=(const DEBUG_OPTIONS& other);

    ACTION* MakeAction() override;
    void Apply(KOBJ* replacement) override;
    KOBJ* Dup() const override;
    void TakeContents(KOBJ* source) override;

    // Runs on the new object while the old one is current: redraws when the wire frames change,
    // rebuilds the channels when the board rendering changes. Nothing without a current object.
    void ApplyChanges();
    // Applies the object and makes it current.
    void MakeCurrent();

    // In storing order.
    int32_t ugly = 0;
    int32_t wire_over = 0;
    int32_t idle_slice = 50;
    int32_t read_timeout = 1000;
    int32_t hub2__compositing = 0;
    int32_t zv = 0;
    int32_t fastread = 0;
    int32_t tvres = 0;
    int32_t double_buffer = 1;
    int32_t render_onboard = 0;
    int32_t alpha = 1;
    int32_t desktop = 1;
    // 0 sometimes, 1 always, 2 never.
    int32_t wire = 0;
    // The glyph cache's limit in millions of bytes; below 1 the default limit.
    int32_t cache_size = 0;
    int32_t markers = 1;
    int32_t prompt_if_converting = 0;
    int32_t netvexa_wait = 30000;
    int32_t netvexa_verbose = 0;
    int32_t netvexa_trace = 0;
    // The glyph manager traces what it creates and finds.
    int32_t gm_trace = 0;
    // Each idle pass runs the glyph manager's consistency check.
    int32_t gm_sanity = 0;

protected:
    BOOL IsEqualData(const KOBJ& other) const override;
};

// The options in force; made from the command's defaults on first use.
DEBUG_OPTIONS* GetDebugOptions();
// The body of debug_options, with the values in parameter order: a new object, not made current.
DEBUG_OPTIONS* cmd_debug_options(int ugly, int wire_over, int idle_slice, int read_timeout,
                                 int hub2__compositing, int zv, int gm_trace, int gm_sanity,
                                 int fastread, int tvres, int double_buffer, int render_onboard,
                                 int alpha, int desktop, int wire, int cache_size, int markers,
                                 int prompt_if_converting, int netvexa_wait, int netvexa_verbose,
                                 int netvexa_trace);
void register_debug_options();
