/*
 * Runs two start-up steps of the object system and the command language. The first links class
 * records into the registered list; since a record goes in at the head, the list reads in the
 * reverse of the calls, and KOBJ ends up behind the classes after it. The second installs the
 * system variables, gives the commands their bodies and builds the registry last, so the class
 * records have to be registered before it runs.
 */
#include "lang/ACTION.h"
#include "lang/CHECKPOINT.h"
#include "lang/CHECKPOINT_ITEMS.h"
#include "lang/CPLFRAME.h"
#include "lang/KBOX.h"
#include "lang/KBindings.h"
#include "lang/KCOMMAND.h"
#include "lang/KClass.h"
#include "lang/KENUM.h"
#include "lang/KFRAME.h"
#include "lang/KNODE.h"
#include "lang/KOBJ.h"
#include "lang/KPARAM.h"
#include "lang/KRegistry.h"
#include "lang/KSYM.h"
#include "lang/KSysvars.h"
#include "lang/LIST.h"
#include "lang/PGM.h"
#include "lang/UNDOER.h"
#include "lang/VAR.h"

// In the order of the class list of the object system.
void register_lang_kclasses() {
    register_kclass(KCLASS_RECORD(KOBJ));
    register_kclass(KCLASS_RECORD(ACTION));
    register_kclass(KCLASS_RECORD(PGM));
    register_kclass(KCLASS_RECORD(KSYM));
    register_kclass(KCLASS_RECORD(VAR));
    register_kclass(KCLASS_RECORD(KFRAME));
    register_kclass(KCLASS_RECORD(KCOMMAND));
    register_kclass(KCLASS_RECORD(KNODE));
    register_kclass(KCLASS_RECORD(KPARAM));
    register_kclass(KCLASS_RECORD(CPLFRAME));
    register_kclass(KCLASS_RECORD(KBOX));
    register_kclass(KCLASS_RECORD(LIST));
    register_kclass(KCLASS_RECORD(KENUM));
    register_kclass(KCLASS_RECORD(CHECKPOINT));
    register_kclass(KCLASS_RECORD(CHECKPOINT_ITEM));
    register_checkpoint_kclasses();
}

void k_language_startup() {
    sysvar_install();
    register_lang_commands();
    register_undo_commands();
    build_command_registry();
}
