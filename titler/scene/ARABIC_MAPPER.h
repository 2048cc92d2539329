// ARABIC_MAPPER: Arabic letters from the keys of a Latin keyboard, with the three keys that type
// a lam-alef as two letters.
#pragma once
#include "scene/SCRIPT_MAPPER.h"

class ARABIC_MAPPER : public SCRIPT_MAPPER {
public:
    // 'b', 'B' and 'G' are sent to the view as lam followed by alef, alef with madda or alef with
    // hamza above ('g' then 'h', 'N' or 'H'), each with the key's repeat count and flags.
    BOOL PreTranslateChar(CWnd* view, unsigned int ch, unsigned int repeat,
                          unsigned int flags) const override;
    // Codes up to 255 through the Arabic key table.
    unsigned int TranslateChar(unsigned int code) const override;
    BOOL GetScriptSampleChars(unsigned int* first, unsigned int* second) const override;
};
