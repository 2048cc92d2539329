// The checks of file-name parameters: typeface and style-file names, and the picture names of
// replace_background and replace_texture.
#include "lang/KError.h"
#include "lang/KStrings.h"
#include "lang/KVAL.h"

class KPARAM;

// A name given that trims to nothing is refused; the rest are taken as they are.
int valid_file_name(KVAL* value, KPARAM*) {
    if (value->type != KV_STRING)
        return 1;
    CString text = kval_string(value);
    const bool given = !text.IsEmpty();
    str_trim(text);
    if (given && text.IsEmpty())
        k_error("No file name supplied");
    return 1;
}

// A picture name must be given: an empty one, or one of blanks, is refused.
int required_file_name(KVAL* value, KPARAM*) {
    if (value->type != KV_STRING)
        return 1;
    CString text = kval_string(value);
    str_trim(text);
    if (text.IsEmpty())
        k_error("No file name supplied");
    return 1;
}
