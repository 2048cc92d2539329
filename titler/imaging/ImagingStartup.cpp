/*
 * Announces the geometry and imaging classes and commands to the language at start-up. Classes and
 * commands go through separate functions, so the caller decides when each step runs; no state is
 * kept here.
 */
#include "imaging/ImagingStartup.h"

#include "imaging/ABUF.h"
#include "imaging/CURVE.h"
#include "imaging/POLYDATA.h"
#include "imaging/PIXARR.h"
#include "imaging/XSHELL.h"
#include "imaging/PT.h"
#include "imaging/PATH_XFORM.h"
#include "imaging/QUAT.h"
#include "imaging/SPLINE.h"
#include "imaging/TFORM.h"
#include "imaging/FBOX.h"
#include "imaging/FBUF.h"
#include "lang/KClass.h"

// The macro is given the class name itself, so a class added here needs its declaring header among
// the includes above.
void register_imaging_kclasses() {
    register_kclass(KCLASS_RECORD(FBUF));
    register_kclass(KCLASS_RECORD(ABUF));
    register_kclass(KCLASS_RECORD(FBOX));
    register_kclass(KCLASS_RECORD(PT));
    register_kclass(KCLASS_RECORD(TFORM));
    register_kclass(KCLASS_RECORD(KQUAT));
    register_kclass(KCLASS_RECORD(SPLINE));
    register_kclass(KCLASS_RECORD(POLYDATA));
    register_kclass(KCLASS_RECORD(CURVE));
    register_kclass(KCLASS_RECORD(PIXARR));
    register_kclass(KCLASS_RECORD(XSHELL));
}

void register_imaging_commands() {
    register_fbox_commands();
    register_curve_commands();
    register_xform_commands();
    register_point_commands();
    register_spline_commands();
    register_path_commands();
}
