/*
 * Builds, compares and puts into force one object of 21 integer switches, which the command
 * language reaches as a command and as a system variable. The object in force sits in the
 * debug_options row. Setting the variable and the first GetDebugOptions both end in MakeCurrent,
 * which runs ApplyChanges against the old object and then stores the new one; Apply runs
 * ApplyChanges alone. DebugOptionValues, the wrapper and cmd_debug_options share one order of
 * values, so a new option has to be added to all three, to operator= and to the counts of 21.
 */
#include "app/DEBUG_OPTIONS.h"

#include "app/CHANNEL_MANAGER.h"
#include "app/TarsoSysvars.h"
#include "lang/KBindings.h"
#include "lang/KPTR.h"
#include "lang/KPlayer.h"
#include "lang/KSysvars.h"
#include "lang/KVAL.h"
#include "render/KGEN_DOC.h"

IMPLEMENT_SERIAL(DEBUG_OPTIONS, KOBJ, 1)
IMPLEMENT_KCLASS(DEBUG_OPTIONS, "debg")

namespace {

#define ROUTINE(f) reinterpret_cast<const void*>(&(f))

SYSVAR_DESC* DebugOptionsRow() {
    // Looked up on the first call and kept for later ones.
    static SYSVAR_DESC* row = tarso_sysvar_row("debug_options");
    return row;
}

DEBUG_OPTIONS* CurrentDebugOptions() { return static_cast<DEBUG_OPTIONS*>(tarso_sysvar_object(DebugOptionsRow())); }

// The values in parameter order (gm_trace and gm_sanity are stored last but come seventh and
// eighth).
void DebugOptionValues(const DEBUG_OPTIONS& o, int32_t out[21]) {
    // MakeAction passes these by position, so the order must be that of cmd_debug_options, not of
    // the fields. Index 6 is gm_trace; in field order it would be fastread, whose value would then
    // land in the gm_trace parameter.
    const int32_t v[21] = {o.ugly,  o.wire_over, o.idle_slice, o.read_timeout, o.hub2__compositing, o.zv,
                           o.gm_trace, o.gm_sanity, o.fastread, o.tvres, o.double_buffer, o.render_onboard,
                           o.alpha, o.desktop, o.wire, o.cache_size, o.markers, o.prompt_if_converting,
                           o.netvexa_wait, o.netvexa_verbose, o.netvexa_trace};
    for (int i = 0; i < 21; i++)
        out[i] = v[i];
}

int cmd_debug_options_wrapper(KVAL* a, int) {
    // The arguments are all read before the result overwrites a[0]. The count is ignored, so the
    // caller must supply 21 values.
    kval_set_object(cmd_debug_options(kval_int(&a[0]), kval_int(&a[1]), kval_int(&a[2]), kval_int(&a[3]),
                                      kval_int(&a[4]), kval_int(&a[5]), kval_int(&a[6]), kval_int(&a[7]),
                                      kval_int(&a[8]), kval_int(&a[9]), kval_int(&a[10]), kval_int(&a[11]),
                                      kval_int(&a[12]), kval_int(&a[13]), kval_int(&a[14]), kval_int(&a[15]),
                                      kval_int(&a[16]), kval_int(&a[17]), kval_int(&a[18]), kval_int(&a[19]),
                                      kval_int(&a[20])),
                    &a[0]);
    return 0;
}

// Null until the first GetDebugOptions.
int DebugOptionsDefault(KVAL* value, SYSVAR_DESC*) {
    kval_set_object(nullptr, value);
    return 1;
}

int DebugOptionsSet(KVAL* value, SYSVAR_DESC*) {
    auto* options = dynamic_cast<DEBUG_OPTIONS*>(value->Object());
    // A null value or an object of another class is refused with 0, and the options in force stay.
    if (!options)
        return 0;
    options->MakeCurrent();
    return 1;
}

const K_BINDING kDebugOptionsBindings[] = {
    {"debug_options", cmd_debug_options_wrapper, ROUTINE(cmd_debug_options), nullptr},
    {nullptr, nullptr, nullptr, nullptr}};

}  // namespace

DEBUG_OPTIONS::DEBUG_OPTIONS() : KOBJ(KCLASS_RECORD(DEBUG_OPTIONS)) {}

DEBUG_OPTIONS::DEBUG_OPTIONS(const DEBUG_OPTIONS& other) : KOBJ(KCLASS_RECORD(DEBUG_OPTIONS)) { *this = other; }

// Copies the switches and leaves the KOBJ base alone, which is why the copy constructor first
// builds the base from the class record. A field left out here would also be lost by Dup and
// TakeContents.
DEBUG_OPTIONS& DEBUG_OPTIONS::operator=(const DEBUG_OPTIONS& o) {
    ugly = o.ugly;
    wire_over = o.wire_over;
    idle_slice = o.idle_slice;
    read_timeout = o.read_timeout;
    hub2__compositing = o.hub2__compositing;
    zv = o.zv;
    fastread = o.fastread;
    tvres = o.tvres;
    double_buffer = o.double_buffer;
    render_onboard = o.render_onboard;
    alpha = o.alpha;
    desktop = o.desktop;
    wire = o.wire;
    cache_size = o.cache_size;
    markers = o.markers;
    prompt_if_converting = o.prompt_if_converting;
    netvexa_wait = o.netvexa_wait;
    netvexa_verbose = o.netvexa_verbose;
    netvexa_trace = o.netvexa_trace;
    gm_trace = o.gm_trace;
    gm_sanity = o.gm_sanity;
    return *this;
}

KOBJ* DEBUG_OPTIONS::Dup() const { return new DEBUG_OPTIONS(*this); }

// Overwrites this object in place without redrawing or rebuilding. The cast is unchecked: source
// must be a DEBUG_OPTIONS.
void DEBUG_OPTIONS::TakeContents(KOBJ* source) { *this = *static_cast<DEBUG_OPTIONS*>(source); }

BOOL DEBUG_OPTIONS::IsEqualData(const KOBJ& other) const {
    int32_t a[21], b[21];
    DebugOptionValues(*this, a);
    DebugOptionValues(static_cast<const DEBUG_OPTIONS&>(other), b);
    for (int i = 0; i < 21; i++)
        if (a[i] != b[i])
            return FALSE;
    // The base is asked only once all 21 values agree.
    return KOBJ::IsEqualData(other);
}

ACTION* DEBUG_OPTIONS::MakeAction() {
    int32_t v[21];
    DebugOptionValues(*this, v);
    KVAL args[21];
    for (int i = 0; i < 21; i++)
        kval_set_int(v[i], &args[i]);
    return make_action(ROUTINE(cmd_debug_options), args, 21);
}

void DEBUG_OPTIONS::Apply(KOBJ* replacement) {
    if (this == CurrentDebugOptions())
        if (auto* next = dynamic_cast<DEBUG_OPTIONS*>(replacement))
            next->ApplyChanges();
}

void DEBUG_OPTIONS::ApplyChanges() {
    // Keeps the old object alive while it is out of the row.
    KPTR<DEBUG_OPTIONS> previous = CurrentDebugOptions();
    if (!previous)
        return;
    // The new object sits in the row during the refreshes, so code that calls GetDebugOptions
    // meanwhile gets the new values.
    tarso_sysvar_store(DebugOptionsRow(), this);
    // Going from wire 0 to 2 redraws but leaves the channels alone; a change of cache_size alone
    // does neither.
    if (wire_over != previous->wire_over || wire != previous->wire)
        KGEN_DOC::InvalidateAllGraphics();
    if (tvres != previous->tvres || double_buffer != previous->double_buffer ||
        render_onboard != previous->render_onboard || alpha != previous->alpha)
        GetChannelManager()->RefreshChannels();
    // The old object goes back, so this method alone never changes which options are in force.
    // MakeCurrent stores the new one afterwards; Apply does not.
    tarso_sysvar_store(DebugOptionsRow(), previous);
}

void DEBUG_OPTIONS::MakeCurrent() {
    // When ApplyChanges puts the old object back, the row lets go of this one, which may have no
    // other holder if newly made.
    KPTR<DEBUG_OPTIONS> hold(this);
    // Must precede the store: once in the row, this object would be compared with itself and no
    // difference found.
    ApplyChanges();
    tarso_sysvar_store(DebugOptionsRow(), this);
}

DEBUG_OPTIONS* GetDebugOptions() {
    if (DEBUG_OPTIONS* current = CurrentDebugOptions())
        return current;
    KPTR<DEBUG_OPTIONS> made = dynamic_cast<DEBUG_OPTIONS*>(tarso_make_object("debug_options"));
    if (!made)
        made = new DEBUG_OPTIONS;
    // The row is still empty, so ApplyChanges returns at once and only the store takes effect.
    made->MakeCurrent();
    return made;
}

DEBUG_OPTIONS* cmd_debug_options(int ugly, int wire_over, int idle_slice, int read_timeout,
                                 int hub2__compositing, int zv, int gm_trace, int gm_sanity,
                                 int fastread, int tvres, int double_buffer, int render_onboard,
                                 int alpha, int desktop, int wire, int cache_size, int markers,
                                 int prompt_if_converting, int netvexa_wait, int netvexa_verbose,
                                 int netvexa_trace) {
    // Each default is overwritten, so a zero argument counts as a value. No range is checked.
    auto* o = new DEBUG_OPTIONS;
    o->ugly = ugly;
    o->wire_over = wire_over;
    o->idle_slice = idle_slice;
    o->read_timeout = read_timeout;
    o->hub2__compositing = hub2__compositing;
    o->zv = zv;
    o->gm_trace = gm_trace;
    o->gm_sanity = gm_sanity;
    o->fastread = fastread;
    o->tvres = tvres;
    o->double_buffer = double_buffer;
    o->render_onboard = render_onboard;
    o->alpha = alpha;
    o->desktop = desktop;
    o->wire = wire;
    o->cache_size = cache_size;
    o->markers = markers;
    o->prompt_if_converting = prompt_if_converting;
    o->netvexa_wait = netvexa_wait;
    o->netvexa_verbose = netvexa_verbose;
    o->netvexa_trace = netvexa_trace;
    return o;
}

void register_debug_options() {
    k_plug_commands(kDebugOptionsBindings);
    k_plug_sysvar("debug_options", nullptr, DebugOptionsSet, DebugOptionsDefault);
}
