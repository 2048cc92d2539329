/*
 * Converts the style presets and custom colours between an object and the flat value list of its
 * command. MakeAction writes the list and cmd_styles reads it back, so both must agree on the
 * order of the values. Copying and comparing walk the same arrays.
 */
#include "app/STYLES.h"

#include "lang/KError.h"
#include "lang/KPlayer.h"
#include "lang/KVAL.h"
#include "render/LOOK.h"
#include "scene/FONT.h"

IMPLEMENT_SERIAL(STYLES, KOBJ, 1)
IMPLEMENT_KCLASS(STYLES, "styl")

STYLES::STYLES() : KOBJ(KCLASS_RECORD(STYLES)) {}

// TakeContents wants a non-const source but just reads it, so the cast changes nothing in other.
STYLES::STYLES(const STYLES& other) : KOBJ(KCLASS_RECORD(STYLES)) { TakeContents(const_cast<STYLES*>(&other)); }

void STYLES::TakeContents(KOBJ* source) {
    const auto& o = *static_cast<STYLES*>(source);
    for (int i = 0; i < kStyles; i++) {
        m_fonts[i] = o.m_fonts[i];
        m_looks[i] = o.m_looks[i];
    }
    for (int i = 0; i < kColors; i++)
        m_colors[i] = o.m_colors[i];
}

BOOL STYLES::IsEqualData(const KOBJ& other) const {
    const auto& o = static_cast<const STYLES&>(other);
    for (int i = 0; i < kStyles; i++)
        if (!kobj_equal(m_fonts[i], o.m_fonts[i]) || !kobj_equal(m_looks[i], o.m_looks[i]))
            return FALSE;
    for (int i = 0; i < kColors; i++)
        if (m_colors[i] != o.m_colors[i])
            return FALSE;
    return KOBJ::IsEqualData(other);
}

ACTION* STYLES::MakeAction() {
    // 2 * 24 + 16 = 64 values: font i sits at 2i, look i at 2i + 1, colour i at 48 + i. The third
    // preset thus uses 4 and 5, the first colour 48.
    KVAL a[2 * kStyles + kColors];
    for (int i = 0; i < kStyles; i++) {
        kval_set_object(m_fonts[i], &a[2 * i]);
        kval_set_object(m_looks[i], &a[2 * i + 1]);
    }
    for (int i = 0; i < kColors; i++)
        kval_set_int(m_colors[i], &a[2 * kStyles + i]);
    return make_action(reinterpret_cast<const void*>(&cmd_styles), a, 2 * kStyles + kColors);
}

STYLES* cmd_styles(const KVAL* values) {
    for (int i = 0; i < 2 * STYLES::kStyles; i++) {
        KOBJ* object = k_object(&values[i]);
        const bool font = i % 2 == 0;
        // Null passes, as an empty preset is allowed. The class test comes before the static casts
        // below, which check nothing.
        if (object && !(font ? dynamic_cast<FONT*>(object) != nullptr : dynamic_cast<LOOK*>(object) != nullptr))
            k_param_error(reinterpret_cast<const void*>(&cmd_styles), i, "%s required", font ? "FONT" : "LOOK");
    }
    auto* s = new STYLES;
    for (int i = 0; i < STYLES::kStyles; i++) {
        s->m_fonts[i] = static_cast<FONT*>(k_object(&values[2 * i]));
        s->m_looks[i] = static_cast<LOOK*>(k_object(&values[2 * i + 1]));
    }
    for (int i = 0; i < STYLES::kColors; i++)
        s->m_colors[i] = kval_int(&values[2 * STYLES::kStyles + i]);
    return s;
}
