#include "lang/KBOX.h"

#include <algorithm>
#include <cmath>

#include "app/TarsoSerializeSchema.h"
#include "imaging/D4MATRIX.h"
#include "lang/ACTION.h"
#include "lang/KError.h"
#include "lang/KFRAME.h"
#include "lang/KSystem.h"
#include "lang/KPlayer.h"
#include "lang/KRegistry.h"
#include "lang/KValues.h"
#include "render/RASTER.h"

IMPLEMENT_SERIAL(KBOX, KOBJ, 1)
IMPLEMENT_KCLASS(KBOX, "box ")

KBOX::KBOX() : KOBJ(KCLASS_RECORD(KBOX)), m_left(0), m_top(0), m_right(0), m_bottom(0) {}

KBOX::KBOX(int left, int top, int right, int bottom)
    : KOBJ(KCLASS_RECORD(KBOX)), m_left(left), m_top(top), m_right(right), m_bottom(bottom) {}

KBOX::KBOX(const KBOX& other)
    : KOBJ(KCLASS_RECORD(KBOX)), m_left(other.m_left), m_top(other.m_top), m_right(other.m_right),
      m_bottom(other.m_bottom) {}

KOBJ* KBOX::Dup() const { return new KBOX(*this); }

void KBOX::Serialize(CArchive& ar) {
    TarsoSerializeSchema(ar, this, 1);
    if (ar.IsStoring())
        ar << m_left << m_top << m_right << m_bottom;
    else
        ar >> m_left >> m_top >> m_right >> m_bottom;
}

void KBOX::TakeContents(KOBJ* source) {
    auto* o = static_cast<KBOX*>(source);
    m_left = o->m_left;
    m_top = o->m_top;
    m_right = o->m_right;
    m_bottom = o->m_bottom;
}

BOOL KBOX::IsEqualData(const KOBJ& other) const {
    const auto& o = static_cast<const KBOX&>(other);
    return KOBJ::IsEqualData(other) && m_left == o.m_left && m_top == o.m_top &&
           m_right == o.m_right && m_bottom == o.m_bottom;
}

KBOX* cmd_box(int top, int bottom, int left, int right) {
    return new KBOX(std::min(left, right), std::min(top, bottom), std::max(left, right),
                    std::max(top, bottom));
}

namespace {

int w_box(KVAL* a) {
    KBOX* box = cmd_box(kval_int(&a[0]), kval_int(&a[1]), kval_int(&a[2]), kval_int(&a[3]));
    kval_set_object(box, &a[0]);
    return 0;
}

double cmd_sin(double x) { return std::sin(deg_to_rad(x)); }
double cmd_cos(double x) { return std::cos(deg_to_rad(x)); }
double cmd_tan(double x) { return std::tan(deg_to_rad(x)); }
double cmd_asin(double x) { return rad_to_deg(std::asin(x)); }
double cmd_acos(double x) { return rad_to_deg(std::acos(x)); }
double cmd_atan(double x) { return rad_to_deg(std::atan(x)); }
double cmd_sqrt(double x) { return std::sqrt(x); }
double cmd_abs(double x) { return std::fabs(x); }
double cmd_atan2(double s, double c) { return rad_to_deg(std::atan2(s, c)); }
double cmd_power(double number, double power) {
    bool whole = std::fabs(power) < 2147483648.0 && static_cast<double>(static_cast<int32_t>(power)) == power;
    if ((number == 0 && !(power > 0)) || (number < 0 && !whole))
        k_command_error(reinterpret_cast<const void*>(&cmd_power), "Not a legal power");
    double r = std::pow(number, power);
    if (std::isinf(r))
        k_command_error(reinterpret_cast<const void*>(&cmd_power), "Not a legal power");
    return r;
}

template <double (*F)(double)>
int Wrap1(KVAL* a) {
    kval_set_double(F(kval_double(&a[0])), &a[0]);
    return 0;
}
template <double (*F)(double, double)>
int Wrap2(KVAL* a) {
    kval_set_double(F(kval_double(&a[0]), kval_double(&a[1])), &a[0]);
    return 0;
}

int w_edit(KVAL* a) {
    KOBJ* object = k_object(&a[0]);
    KOBJ* result = cmd_edit(object, kval_int(&a[1]), kval_int(&a[2]), kval_int(&a[3]),
                            kval_int(&a[4]), k_object(&a[5]), kval_int(&a[6]));
    kval_set_object(result, &a[0]);
    return 0;
}

int w_extract(KVAL* a) {
    KVAL* value = cmd_extract(k_object(&a[0]), &a[1], kval_int(&a[2]));
    KVAL copy;
    kval_copy(value, &copy);
    kval_take(&copy, &a[0]);
    return 0;
}

// The learn listing belongs to the macro editor; until it exists, a request that asks for
// nothing answers 0 and any other says that the listing is not available yet.
int w_learn(KVAL* a) {
    int count = list_count();
    CString string = kval_chars(&a[2]);
    int commands = kval_int(&a[0]), vars = kval_int(&a[1]);
    if (count == 0 && !commands && !vars && string.IsEmpty()) {
        kval_set_int(0, &a[0]);
        return 0;
    }
    k_error("'%s' is not available yet", "learn");
}

}  // namespace

int sysvar_screenbox_get(KVAL* value, SYSVAR_DESC*) {
    const RASTER& raster = RASTER::Current();
    kval_set_object(new KBOX(0, 0, raster.Width(), raster.Height()), value);
    return 1;
}

ACTION* KBOX::MakeAction() {
    KVAL args[4];
    kval_set_int(m_top, &args[0]);
    kval_set_int(m_bottom, &args[1]);
    kval_set_int(m_left, &args[2]);
    kval_set_int(m_right, &args[3]);
    return make_action(reinterpret_cast<const void*>(&cmd_box), args, 4);
}

void register_lang_commands() {
    k_plug_command("box", w_box, reinterpret_cast<const void*>(&cmd_box));
    k_plug_command("learn", w_learn, reinterpret_cast<const void*>(&w_learn));
    k_plug_command("edit", w_edit, reinterpret_cast<const void*>(&cmd_edit));
    k_plug_command("extract", w_extract, reinterpret_cast<const void*>(&cmd_extract));
    k_plug_command("sin", Wrap1<cmd_sin>, reinterpret_cast<const void*>(&cmd_sin));
    k_plug_command("cos", Wrap1<cmd_cos>, reinterpret_cast<const void*>(&cmd_cos));
    k_plug_command("tan", Wrap1<cmd_tan>, reinterpret_cast<const void*>(&cmd_tan));
    k_plug_command("asin", Wrap1<cmd_asin>, reinterpret_cast<const void*>(&cmd_asin));
    k_plug_command("acos", Wrap1<cmd_acos>, reinterpret_cast<const void*>(&cmd_acos));
    k_plug_command("atan", Wrap1<cmd_atan>, reinterpret_cast<const void*>(&cmd_atan));
    k_plug_command("atan2", Wrap2<cmd_atan2>, reinterpret_cast<const void*>(&cmd_atan2));
    k_plug_command("sqrt", Wrap1<cmd_sqrt>, reinterpret_cast<const void*>(&cmd_sqrt));
    k_plug_command("power", Wrap2<cmd_power>, reinterpret_cast<const void*>(&cmd_power));
    k_plug_command("abs", Wrap1<cmd_abs>, reinterpret_cast<const void*>(&cmd_abs));
    k_plug_command("filename_util", cmd_filename_util_wrapper,
                   reinterpret_cast<const void*>(&cmd_filename_util));
}
