/*
 * Builds real details by running command texts, and logs shader calls in two static lists that the
 * code here only appends to, so entries carry over between tests unless a test clears them.
 */
#include "look_kit.h"

#include "lang/KPlayer.h"
#include "lang/KVAL.h"

IMPLEMENT_DYNAMIC(NOTING_SHADER, SHADER)
IMPLEMENT_KCLASS(NOTING_SHADER, "tnot")
IMPLEMENT_DYNAMIC(NOTING_TEXTURE, NOTING_SHADER)
IMPLEMENT_KCLASS(NOTING_TEXTURE, "txrs")
IMPLEMENT_DYNAMIC(NOTING_RAMP, NOTING_SHADER)
IMPLEMENT_KCLASS(NOTING_RAMP, "rmps")

std::vector<const SHADER*> NOTING_SHADER::prepared;
std::vector<const SHADER*> NOTING_SHADER::painted;

GLYPH_DESC* NOTING_SHADER::GetGlyphDesc(KGEN_RENDERER*) {
    prepared.push_back(this);
    // Null means the renderer gets no glyph description; only the call is noted.
    return nullptr;
}

void NOTING_SHADER::PaintDetail(DNODE*, DETAIL*) { painted.push_back(this); }

KPTR<DETAIL> MakeDetail(const char* text) {
    KVAL* result = eval_command_text(text);
    // Null when the command yields no result or an object that is not a DETAIL.
    return KPTR<DETAIL>(result ? dynamic_cast<DETAIL*>(result->Object()) : nullptr);
}

KPTR<LOOK> MakeLook(std::initializer_list<const char*> details) {
    KPTR<LOOK> look = new LOOK;
    for (const char* text : details)
        look->AddDetail(MakeDetail(text));
    return look;
}
