/*
 * Registers the classes and commands of text styles at start-up, passing the typeface ones to
 * their own functions before adding fonts.
 */
#include "scene/StyleStartup.h"

#include "lang/KClass.h"
#include "scene/FONT.h"
#include "scene/LETTER_STYLE_CHECKPOINT_ITEM.h"
#include "scene/TYPEFACE.h"

void register_style_kclasses() {
    register_typeface_kclasses();
    register_kclass(KCLASS_RECORD(FONT));
    register_kclass(KCLASS_RECORD(LETTER_STYLE_CHECKPOINT_ITEM));
}

void register_style_commands() {
    register_typeface_commands();
    register_font_commands();
}
