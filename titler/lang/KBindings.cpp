/*
 * Unpacks argument values for the language's own commands, runs their C bodies and writes each
 * result over the first value. The wrappers and bodies meet in a table that register_lang_commands
 * hands to k_plug_commands at start-up. The address of a body stands for its command throughout:
 * the table, the error calls and the action builders all pass it through ROUTINE.
 */
#include "lang/KBindings.h"

#include <cmath>
#include <vector>

#include "imaging/D4MATRIX.h"
#include "lang/KBOX.h"
#include "lang/KError.h"
#include "lang/KFRAME.h"
#include "lang/KLearn.h"
#include "lang/KPlayer.h"
#include "lang/KRegistry.h"
#include "lang/KSystem.h"
#include "lang/KUtil.h"
#include "lang/KVAL.h"
#include "lang/KValues.h"

namespace {

#define ROUTINE(f) reinterpret_cast<const void*>(&(f))

// Angles are in degrees outside these functions: cmd_sin(30) gives 0.5, and the inverse functions
// turn the radians they get back into degrees.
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
    // The range test must come first, because casting a double that does not fit int32_t is
    // undefined. So 3.0 is whole, 0.5 is not, and neither is anything from 2147483648 up in size,
    // nor NaN.
    bool whole = std::fabs(power) < 2147483648.0 && static_cast<double>(static_cast<int32_t>(power)) == power;
    // Zero takes only a positive power, so 0 to the 0 and 0 to the -1 are errors. A negative
    // number takes only a whole power: -2 to the 3 gives -8, while -8 to the 0.5 is refused.
    if ((number == 0 && !(power > 0)) || (number < 0 && !whole))
        k_command_error(ROUTINE(cmd_power), "Not a legal power");
    double r = std::pow(number, power);
    // Legal input can still overflow a double, as 10 to the 400 does.
    if (std::isinf(r))
        k_command_error(ROUTINE(cmd_power), "Not a legal power");
    return r;
}

// DOUBLE results.
#define WRAP_DOUBLE1(name)                                           \
    int cmd_##name##_wrapper(KVAL* a, int) {                         \
        kval_set_double(cmd_##name(kval_double(&a[0])), &a[0]);      \
        return 0;                                                    \
    }
WRAP_DOUBLE1(sin)
WRAP_DOUBLE1(cos)
WRAP_DOUBLE1(tan)
WRAP_DOUBLE1(asin)
WRAP_DOUBLE1(acos)
WRAP_DOUBLE1(atan)
WRAP_DOUBLE1(sqrt)
WRAP_DOUBLE1(abs)
#undef WRAP_DOUBLE1

int cmd_atan2_wrapper(KVAL* a, int) {
    kval_set_double(cmd_atan2(kval_double(&a[0]), kval_double(&a[1])), &a[0]);
    return 0;
}

int cmd_power_wrapper(KVAL* a, int) {
    kval_set_double(cmd_power(kval_double(&a[0]), kval_double(&a[1])), &a[0]);
    return 0;
}

// OBJ result.
int cmd_box_wrapper(KVAL* a, int) {
    kval_set_object(cmd_box(kval_int(&a[0]), kval_int(&a[1]), kval_int(&a[2]), kval_int(&a[3])),
                    &a[0]);
    return 0;
}

// object, the list of values, delete, thru, insert, relative, all, conservative.
int cmd_edit_wrapper(KVAL* a, int n) {
    // The n list values sit between the object and the fixed arguments, hence the shift by n. With
    // n = 2 the list is a[1] and a[2], delete is a[3] and conservative is a[8].
    KOBJ* result = cmd_edit(k_object(&a[0]), kval_int(&a[1 + n]), kval_int(&a[2 + n]),
                            kval_int(&a[3 + n]), kval_int(&a[4 + n]), k_object(&a[5 + n]),
                            kval_int(&a[6 + n]));
    kval_set_object(result, &a[0]);
    return 0;
}

// Any value: the parameter name is passed as the value itself.
int cmd_extract_wrapper(KVAL* a, int) {
    // The result goes through a local because a[0] still holds the object it was extracted from
    // until kval_take replaces it.
    KVAL copy;
    kval_copy(cmd_extract(k_object(&a[0]), &a[1], kval_int(&a[2])), &copy);
    kval_take(&copy, &a[0]);
    return 0;
}

// The list of names, commands, vars, string, clear, declare; INT result.
int cmd_learn_wrapper(KVAL* a, int n) {
    // Here the list comes first, so the fixed arguments start at a[n]: with three names, commands
    // is a[3] and declare is a[7]. With no names a[0] is commands itself, read before the result
    // overwrites it.
    kval_set_int(cmd_learn(n, kval_int(&a[n]), kval_int(&a[1 + n]), kval_chars(&a[2 + n]),
                           kval_int(&a[3 + n]), kval_int(&a[4 + n])),
                 &a[0]);
    return 0;
}

// STRING result: the body leaves it in the frame's result.
int cmd_filename_util_wrapper(KVAL* a, int) {
    cmd_filename_util(kval_chars(&a[0]), kval_int(&a[1]));
    kval_set_string(kval_chars(&kframe_current()->m_result), &a[0]);
    return 0;
}

// The row with the null name ends the loop in k_plug_commands, so new rows go above it.
const K_BINDING kLanguageBindings[] = {
    {"box", cmd_box_wrapper, ROUTINE(cmd_box), nullptr},
    {"learn", cmd_learn_wrapper, ROUTINE(cmd_learn), nullptr},
    {"edit", cmd_edit_wrapper, ROUTINE(cmd_edit), nullptr},
    {"extract", cmd_extract_wrapper, ROUTINE(cmd_extract), nullptr},
    {"sin", cmd_sin_wrapper, ROUTINE(cmd_sin), nullptr},
    {"cos", cmd_cos_wrapper, ROUTINE(cmd_cos), nullptr},
    {"tan", cmd_tan_wrapper, ROUTINE(cmd_tan), nullptr},
    {"asin", cmd_asin_wrapper, ROUTINE(cmd_asin), nullptr},
    {"acos", cmd_acos_wrapper, ROUTINE(cmd_acos), nullptr},
    {"atan", cmd_atan_wrapper, ROUTINE(cmd_atan), nullptr},
    {"atan2", cmd_atan2_wrapper, ROUTINE(cmd_atan2), nullptr},
    {"sqrt", cmd_sqrt_wrapper, ROUTINE(cmd_sqrt), nullptr},
    {"power", cmd_power_wrapper, ROUTINE(cmd_power), nullptr},
    {"abs", cmd_abs_wrapper, ROUTINE(cmd_abs), nullptr},
    {"filename_util", cmd_filename_util_wrapper, ROUTINE(cmd_filename_util), nullptr},
    {nullptr, nullptr, nullptr, nullptr}};

}  // namespace

int k_plug_commands(const K_BINDING* bindings) {
    int plugged = 0;
    // A null table plugs nothing and gives 0. The direct body is used only when a row has no
    // wrapper; a row with both goes by its wrapper.
    for (const K_BINDING* b = bindings; b && b->name; b++)
        plugged += b->direct && !b->wrapper ? k_plug_command(b->name, b->direct)
                                            : k_plug_command(b->name, b->wrapper, b->routine);
    return plugged;
}

// The order top, bottom, left, right must match the a[0] to a[3] that cmd_box_wrapper reads.
ACTION* action_box(int top, int bottom, int left, int right) {
    KVAL args[4];
    kval_set_int(top, &args[0]);
    kval_set_int(bottom, &args[1]);
    kval_set_int(left, &args[2]);
    kval_set_int(right, &args[3]);
    return make_action(ROUTINE(cmd_box), args, 4);
}

ACTION* action_edit(KOBJ* object, int delete_, int thru, int insert, int relative, KOBJ* all,
                    int conservative, const KVAL* values, int count) {
    // Seven fixed arguments plus the list; a negative count is taken as an empty list, and the
    // copy loop below then does not run either.
    std::vector<KVAL> args(7 + static_cast<size_t>(count > 0 ? count : 0));
    kval_set_object(object, &args[0]);
    kval_set_int(delete_, &args[1]);
    kval_set_int(thru, &args[2]);
    kval_set_int(insert, &args[3]);
    kval_set_int(relative, &args[4]);
    kval_set_object(all, &args[5]);
    kval_set_int(conservative, &args[6]);
    // The list goes after the fixed arguments, so two values land in args[7] and args[8]. This
    // differs from the layout cmd_edit_wrapper reads, where they follow the object directly.
    for (int i = 0; i < count; i++)
        kval_copy(&values[i], &args[7 + static_cast<size_t>(i)]);
    return make_action(ROUTINE(cmd_edit), args.data(), static_cast<int>(args.size()));
}

void register_lang_commands() { k_plug_commands(kLanguageBindings); }
