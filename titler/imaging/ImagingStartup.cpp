#include "imaging/ImagingStartup.h"

#include "imaging/ABUF.h"
#include "imaging/FBOX.h"
#include "imaging/FBUF.h"
#include "lang/KClass.h"

void register_imaging_kclasses() {
    register_kclass(KCLASS_RECORD(FBUF));
    register_kclass(KCLASS_RECORD(ABUF));
    register_kclass(KCLASS_RECORD(FBOX));
}

void register_imaging_commands() { register_fbox_commands(); }
