/*
 * Holds one value of changing type (integer, double, string, object or raw word) in a tagged
 * record, and settles who must release what it points to. Setters and copies go through a few
 * local helpers that release the old payload, zero the union and then write type, flags and
 * payload together. An owned payload is a heap string or a counted object reference; short strings
 * live inside the record, and a borrowed payload is left alone on release. Readers either convert
 * or raise a value error, while comparison may first convert both operands in place. Arrays of
 * values carry their count in front of the first element, and the archive form is a type byte
 * followed by the payload.
 */
#include "lang/KVAL.h"

#include <cmath>
#include <cstring>
#include <new>

#include "lang/KError.h"
#include "lang/KOBJ.h"
#include "lang/KPTR.h"
#include "lang/KStrings.h"
#include "lang/KUtil.h"
#include "lang/SYSVAR_DESC.h"

namespace {

// Goes by the ownership flag alone, so inline text, borrowed pointers and numbers pass through
// untouched. The type stays as it was while the payload is gone, so a caller must write a new type
// and payload, or call Forget, before the value is read again.
void ReleasePayload(KVAL* v) {
    if (!(v->flags & KVF_OWNS))
        return;
    if (v->type == KV_STRING) {
        char* text = v->payload.heapText;
        v->payload.heapText = nullptr;
        delete[] text;
    } else if (v->type == KV_OBJ) {
        KOBJ::UnsetPtr(&v->payload.object);
    }
    v->flags &= ~KVF_OWNS;
}

// Zeroes the whole union, not just the member about to be written, because kval_identical compares
// integers through the full payload word and stale bytes there would make equal numbers differ.
void SetEmptyPayload(KVAL* v) { std::memset(&v->payload, 0, sizeof v->payload); }

// The string setter without the own-buffer test: the value always ends with its own copy.
void AssignStringCopy(KVAL* v, const char* text) {
    size_t n = std::strlen(text);
    // Seven characters and the terminator fill the 8 inline bytes: "layer10" stays in the record,
    // while "layer100" needs a heap buffer of 9 bytes.
    if (n <= 7) {
        char copy[8];
        // Copied aside first because text may point into this value's own payload, for instance at
        // the tail of its current string, which the next two calls wipe.
        std::memcpy(copy, text, n + 1);
        ReleasePayload(v);
        SetEmptyPayload(v);
        std::memcpy(v->payload.inlineText, copy, n + 1);
        v->type = KV_STRING;
        v->flags = KVF_INLINE;
        return;
    }
    // Allocated and filled before the old payload goes, both because text may lie inside it and
    // because a throwing new then leaves the value unchanged.
    char* copy = new char[n + 1];
    std::memcpy(copy, text, n + 1);
    ReleasePayload(v);
    SetEmptyPayload(v);
    v->payload.heapText = copy;
    v->type = KV_STRING;
    v->flags = KVF_OWNS;
}

// A null object is stored as integer 0 with a mark, so k_object answers a null pointer for it and
// kval_int answers 0, while the mark lets kval_identical tell it from a plain 0.
void SetNullObject(KVAL* v) {
    ReleasePayload(v);
    SetEmptyPayload(v);
    v->type = KV_INT;
    v->flags = KVF_NULL_OBJ;
}

// A non-zero integer that tells objects apart (never the unsupplied marker).
int32_t ObjectId(const KOBJ* object) {
    uintptr_t p = reinterpret_cast<uintptr_t>(object);
    // Folds the upper half of the address into the lower: 0x0000000100000010 gives 0x00000010 ^
    // 0x00000001 = 0x11, that is 17. With 32-bit pointers the upper half is 0 and the address is
    // kept as it is.
    uint32_t id = static_cast<uint32_t>(p) ^ static_cast<uint32_t>(static_cast<uint64_t>(p) >> 32);
    if (id == 0 || id == 0x80000000u)
        id = 1;
    return static_cast<int32_t>(id);
}

bool IsOneCharString(const KVAL* v) {
    if (v->type != KV_STRING)
        return false;
    const char* s = v->StringChars();
    return s && s[0] && !s[1];
}

// The integer of a value, K_NOVAL_INT when it has none; "String required" for a string without
// text.
int32_t IntOf(const KVAL* v) {
    switch (v->type) {
    case KV_INT:
        return v->payload.i;
    case KV_DOUBLE: {
        double d = v->payload.d;
        // Tested before the range check, since comparisons with NaN are false and it would slip
        // through to the undefined conversion.
        if (std::isnan(d))
            return K_NOVAL_INT;
        // Truncated toward zero to 64 bits, of which the low 32 are the answer; the range is
        // checked first, as the conversion itself would not be defined beyond it.
        if (std::fabs(d) >= 9223372036854775808.0)
            return 0;
        // Examples: -1.9 gives -1, and 4294967298.0 (2^32 + 2) wraps to 2. An infinity has already
        // been answered as 0 by the range check.
        return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(d)));
    }
    case KV_STRING: {
        const char* s = v->StringChars();
        if (!s)
            k_value_error(v, "String required");
        // A one-character string counts as its character code, signed: "A" is 65, "7" is 55 and
        // not 7, and byte 0xE9 is -23. Empty and longer strings have no integer.
        if (s[0] && !s[1])
            return static_cast<signed char>(s[0]);
        return K_NOVAL_INT;
    }
    case KV_OBJ:
        return ObjectId(v->payload.object);
    default:
        return K_NOVAL_INT;
    }
}

int Sign(long double d) { return d > 0 ? 1 : (d < 0 ? -1 : 0); }

}  // namespace

// ---- the record ---------------------------------------------------------------------------------------


KVAL::KVAL(const KVAL& other) : KVAL() { kval_copy(&other, this); }

// Takes a plain copy first, then swaps a duplicate in for the shared object; kval_set_object gives
// up the reference gained by the first step. Values of other types are copied the same with or
// without dup.
KVAL::KVAL(const KVAL& other, bool dup) : KVAL() {
    kval_copy(&other, this);
    if (dup && type == KV_OBJ) {
        KOBJ* copy = KOBJ::CallDup(payload.object);
        kval_set_object(copy, this);
    }
}

KVAL::KVAL(const char* text) : KVAL() { kval_set_string(text, this); }


KVAL& KVAL::operator=(const KVAL& other) {
    kval_copy(&other, this);
    return *this;
}

// A bare field copy: it neither releases what this value held nor counts a reference. Afterwards
// two records name the same payload, so the caller must release the target beforehand and then
// Forget the source or mark the copy as borrowed.
void KVAL::CopyFieldsFrom(const KVAL& other) noexcept {
    type = other.type;
    flags = other.flags;
    paramIndex = other.paramIndex;
    tokenFlags = other.tokenFlags;
    position = other.position;
    std::memcpy(&payload, &other.payload, sizeof payload);
}

// Drops the payload without releasing it, for use once ownership has moved elsewhere; kval_clear
// is the variant that releases. The parameter index, token flags and position are kept.
void KVAL::Forget() noexcept {
    type = KV_UNDEF;
    flags = 0;
    SetEmptyPayload(this);
}

// For inline text the pointer leads into the record itself, so it is good only while this record
// stays in place and unchanged. Null means either another type or a string without a buffer.
const char* KVAL::StringChars() const {
    if (type != KV_STRING)
        return nullptr;
    if (flags & KVF_INLINE)
        return payload.inlineText;
    return payload.heapText;
}

void KVAL::Clear() { kval_clear(this); }
void KVAL::SetInt(int32_t value) { kval_set_int(value, this); }
void KVAL::SetDouble(double value) { kval_set_double(value, this); }
void KVAL::SetString(const char* text) { kval_set_string(text, this); }
void KVAL::SetObject(KOBJ* object) { kval_set_object(object, this); }
int32_t KVAL::Int() const { return kval_int(this); }
double KVAL::Double() const { return kval_double(this); }
CString KVAL::String() const { return kval_string(this); }
KOBJ* KVAL::Object() const { return k_object_arg(this); }

// ---- setting -------------------------------------------------------------------------------------------

void kval_clear(KVAL* value) {
    ReleasePayload(value);
    value->Forget();
}

void kval_set_int(int32_t number, KVAL* value) {
    ReleasePayload(value);
    SetEmptyPayload(value);
    value->type = KV_INT;
    value->flags = 0;
    value->payload.i = number;
}

void kval_set_double(double number, KVAL* value) {
    ReleasePayload(value);
    value->type = KV_DOUBLE;
    value->flags = 0;
    value->payload.d = number;
}

void kval_set_string(const char* text, KVAL* value) {
    if (!text) {
        SetNullObject(value);
        return;
    }
    // The value's own buffer is already the wanted text. A pointer further inside that buffer does
    // not match here and is handled by the copy-first order of AssignStringCopy.
    if (text == value->StringChars())
        return;
    AssignStringCopy(value, text);
}

// Gives the value a buffer for n characters plus terminator, for the caller to fill and terminate;
// only the first byte is set. The buffer is on the heap even for short lengths, and the value owns
// it, so it must not be deleted by the caller. A length of 0 or less clears the value and answers
// null.
char* kval_alloc_string(KVAL* value, int n) {
    if (n <= 0) {
        kval_clear(value);
        return nullptr;
    }
    char* buffer = new char[static_cast<size_t>(n) + 1];
    buffer[0] = 0;
    ReleasePayload(value);
    SetEmptyPayload(value);
    value->payload.heapText = buffer;
    value->type = KV_STRING;
    value->flags = KVF_OWNS;
    return buffer;
}

// A zero character gives an empty string, not a null object.
void kval_set_char(char ch, KVAL* value) {
    char text[2] = {ch, 0};
    AssignStringCopy(value, text);
}

void kval_set_object(KOBJ* object, KVAL* value) {
    if (!object) {
        SetNullObject(value);
        return;
    }
    if (value->type == KV_OBJ && value->payload.object == object)
        return;
    // Counted before the old payload is released: if the old object holds the last reference to
    // the new one, releasing first could destroy the object about to be stored.
    KOBJ::IncrementCount(object);
    ReleasePayload(value);
    SetEmptyPayload(value);
    value->type = KV_OBJ;
    value->flags = KVF_OWNS;
    value->payload.object = object;
}

// Stores the pointer without counting it, so the object must outlive this value or be replaced in
// it first. kval_copy of such a value does count, and yields an owning copy.
void kval_set_object_noref(KOBJ* object, KVAL* value) {
    if (!object) {
        SetNullObject(value);
        return;
    }
    ReleasePayload(value);
    SetEmptyPayload(value);
    value->type = KV_OBJ;
    value->flags = KVF_BORROWED;
    value->payload.object = object;
}

// The type decides how raw is read: for KV_INT and KV_ENUM the number itself is packed into the
// pointer, for KV_DOUBLE it is the address of a double (null gives 0.0), for KV_STRING the text,
// for KV_OBJ the object. Types without a case of their own keep the bare word and own nothing.
void kval_set_typed(int type, const void* raw, KVAL* value) {
    uintptr_t word = reinterpret_cast<uintptr_t>(raw);
    switch (type) {
    case KV_UNDEF:
        kval_clear(value);
        return;
    case KV_INT:
    case KV_ENUM:
        kval_set_int(static_cast<int32_t>(word), value);
        return;
    case KV_DOUBLE:
        kval_set_double(raw ? *static_cast<const double*>(raw) : 0.0, value);
        return;
    case KV_STRING:
        kval_set_string(static_cast<const char*>(raw), value);
        return;
    case KV_OBJ:
        kval_set_object(static_cast<KOBJ*>(const_cast<void*>(raw)), value);
        return;
    case KV_SYSVAR: {
        uint32_t reference = sysvar_ref(static_cast<const SYSVAR_DESC*>(raw));
        ReleasePayload(value);
        SetEmptyPayload(value);
        value->type = KV_SYSVAR;
        value->flags = 0;
        value->payload.word = reference;
        return;
    }
    case KV_ANY: {
        // kval_copy would bring over the source's position, but here the target keeps its own.
        int32_t position = value->position;
        if (raw)
            kval_copy(static_cast<const KVAL*>(raw), value);
        else
            kval_clear(value);
        value->position = position;
        return;
    }
    default:
        ReleasePayload(value);
        SetEmptyPayload(value);
        value->type = static_cast<BYTE>(type);
        value->flags = 0;
        value->payload.word = word;
        return;
    }
}

// ---- reading -------------------------------------------------------------------------------------------

int32_t kval_int(const KVAL* value) {
    int32_t result = IntOf(value);
    if (result == K_NOVAL_INT)
        k_value_error(value, "Number required");
    return result;
}

// Lets the marker K_NOVAL_INT through to the caller where kval_int would raise; a string value
// without a buffer still raises.
int32_t kval_number(const KVAL* value) { return IntOf(value); }

// Narrower than kval_int in one respect: an object raises here, while kval_int turns it into an
// identifying number.
double kval_double(const KVAL* value) {
    switch (value->type) {
    case KV_INT:
        return value->payload.i;
    case KV_DOUBLE:
        return value->payload.d;
    case KV_STRING: {
        const char* s = value->StringChars();
        if (!s)
            k_value_error(value, "String required");
        // A one-character string is its character code; strings are not read as numbers.
        if (s[0] && !s[1])
            return static_cast<signed char>(s[0]);
        break;
    }
    default:
        break;
    }
    k_value_error(value, "Number required");
}

BOOL kval_has_text(const KVAL* value) {
    switch (value->type) {
    case KV_STRING:
        return value->StringChars() != nullptr;
    case KV_INT:
    case KV_DOUBLE:
    case KV_OBJ:
        return TRUE;
    default:
        return FALSE;
    }
}

CString kval_chars(const KVAL* value) {
    switch (value->type) {
    case KV_STRING:
        return CString(value->StringChars() ? value->StringChars() : "");
    case KV_INT: {
        CString text;
        format_int(text, value->payload.i);
        return text;
    }
    case KV_DOUBLE: {
        CString text;
        format_double_text(text, value->payload.d);
        return text;
    }
    case KV_OBJ: {
        CString text;
        // The hexadecimal part is the low 32 bits of the address, enough for display but not a key
        // to find the object by.
        text.Format("%s(%x)", static_cast<LPCSTR>(value->payload.object->GetClassName()),
                    static_cast<unsigned>(reinterpret_cast<uintptr_t>(value->payload.object)));
        return text;
    }
    default:
        return CString();
    }
}

CString kval_text(const KVAL* value) { return kval_chars(value); }

CString kval_string(const KVAL* value) {
    if (!kval_has_text(value))
        k_value_error(value, "String required");
    return kval_chars(value);
}

KOBJ* k_object_arg(const KVAL* value) {
    if (value->type != KV_OBJ)
        k_value_error(value, "k_object(): object required");
    return value->payload.object;
}

// The lenient counterpart of k_object_arg: an undefined value and integer 0, which includes the
// null object, answer null instead of raising. Any other number or a string raises.
KOBJ* k_object(const KVAL* value) {
    switch (value->type) {
    case KV_UNDEF:
        return nullptr;
    case KV_INT:
        if (value->payload.i == 0)
            return nullptr;
        break;
    case KV_OBJ:
        return value->payload.object;
    default:
        break;
    }
    k_value_error(value, "k_object(): object required");
}

// Turns a value back into the raw form that kval_set_typed reads: the address of the double, the
// text pointer, or the word itself for integers and objects. Double and inline text addresses lead
// into the record, so they last only as long as it does. A value flagged KVF_SELF is passed as a
// whole.
void* kval_data(KVAL* value) {
    if (value->flags & KVF_SELF)
        return value;
    switch (value->type) {
    case KV_DOUBLE:
        return &value->payload.d;
    case KV_STRING: {
        const char* s = value->StringChars();
        if (!s)
            k_value_error(value, "String required");
        return const_cast<char*>(s);
    }
    default:
        return reinterpret_cast<void*>(value->payload.word);
    }
}

void kval_string_or_default(CString* text, const KVAL* value) {
    if (value->type == KV_STRING && value->StringChars())
        *text = value->StringChars();
    else
        text->Empty();
}

// Answers null rather than raising for a missing value, a value of another type or an object of
// another class, so it can serve as a test.
KOBJ* kval_object_of_class(const KVAL* value, const CRuntimeClass* runtimeClass) {
    if (!value || value->type != KV_OBJ || !value->payload.object)
        return nullptr;
    KOBJ* object = value->payload.object;
    return object->IsKindOf(runtimeClass) ? object : nullptr;
}

// ---- copying and moving ----------------------------------------------------------------------------------

void kval_copy(const KVAL* from, KVAL* to) {
    if (from == to)
        return;
    if (!from) {
        SetNullObject(to);
        return;
    }
    // Requires that the target owns nothing, because this path skips ReleasePayload and would
    // otherwise lose a heap string or a reference.
    if ((from->type == KV_INT || from->type == KV_DOUBLE) && !(to->flags & KVF_OWNS)) {
        // A number over a value that owns nothing: the fields, as the general path below sets them.
        to->type = from->type;
        to->flags = from->flags & (KVF_NULL_OBJ | KVF_PARAM_REF);
        to->payload.word = from->payload.word;
        to->paramIndex = from->paramIndex;
        to->position = from->position;
        to->tokenFlags = from->tokenFlags;
        return;
    }
    switch (from->type) {
    case KV_STRING: {
        const char* s = from->StringChars();
        if (s)
            AssignStringCopy(to, s);
        else
            SetNullObject(to);
        break;
    }
    case KV_OBJ: {
        KOBJ* object = from->payload.object;
        if (!object) {
            SetNullObject(to);
            break;
        }
        KOBJ::IncrementCount(object);
        ReleasePayload(to);
        SetEmptyPayload(to);
        to->type = KV_OBJ;
        to->flags = KVF_OWNS;
        to->payload.object = object;
        break;
    }
    default:
        ReleasePayload(to);
        to->type = from->type;
        to->flags = 0;
        std::memcpy(&to->payload, &from->payload, sizeof to->payload);
        break;
    }
    // Only the null-object and parameter-reference marks follow the source. Ownership, inline and
    // borrowed bits describe how the target holds its payload and were set by the branch above.
    to->flags = static_cast<BYTE>((to->flags & ~(KVF_NULL_OBJ | KVF_PARAM_REF)) |
                                  (from->flags & (KVF_NULL_OBJ | KVF_PARAM_REF)));
    to->paramIndex = from->paramIndex;
    to->position = from->position;
    to->tokenFlags = from->tokenFlags;
}

void kval_move_raw(const KVAL* from, KVAL* to) {
    if (from == to)
        return;
    ReleasePayload(to);
    to->CopyFieldsFrom(*from);
    // The source is const and keeps its ownership, so the target must be marked as borrowing or
    // both would release the same payload. The source must therefore outlive the target's use of
    // it.
    if (to->flags & KVF_OWNS)
        to->flags = static_cast<BYTE>((to->flags & ~KVF_OWNS) | KVF_BORROWED);
}

// Moves the value and leaves the source undefined. A borrowed payload is copied instead, so that
// the target owns what it holds and does not depend on the lender.
void kval_assign(KVAL* from, KVAL* to) {
    if (from == to) {
        if (from->flags & KVF_BORROWED)
            k_runtime_error("oops!!");
        return;
    }
    if (from->flags & KVF_BORROWED) {
        kval_copy(from, to);
        from->Forget();
        return;
    }
    ReleasePayload(to);
    to->CopyFieldsFrom(*from);
    from->Forget();
}

// Moves the fields as they are, including the borrowed mark, which kval_assign would resolve into
// an owned copy. Whoever owns a borrowed payload must still outlive the target.
void kval_take(KVAL* from, KVAL* to) {
    if (from == to)
        return;
    ReleasePayload(to);
    to->CopyFieldsFrom(*from);
    from->Forget();
}

// ---- conversion and comparison ---------------------------------------------------------------------------

void kval_convert(KVAL* value, int type) {
    if (value->type == type || type == KV_ANY)
        return;
    // A null object has type KV_INT, so it would fail the type test above; it is accepted here as
    // an object and left unchanged.
    if (type == KV_OBJ && value->IsNullObject())
        return;
    switch (type) {
    case KV_INT:
        kval_set_int(kval_int(value), value);
        return;
    case KV_DOUBLE:
        kval_set_double(kval_double(value), value);
        return;
    case KV_STRING: {
        // The text is built completely before the value is overwritten, since it is read from the
        // same value.
        CString text = kval_string(value);
        AssignStringCopy(value, text);
        return;
    }
    case KV_OBJ:
        k_value_error(value, "expected an object");
    default:
        if (value->type != KV_UNDEF)
            k_value_error(value, "wrong data type supplied");
        k_value_error(value, "Value required");
    }
}

// Converts both operands in place and answers the kind of operation. When a one-character string
// was read as its code, the answer is KV_STRING although both values now hold KV_INT, so callers
// must look at the values' own types before reading the payloads.
int kval_common_type(KVAL* a, KVAL* b, int compare) {
    if (compare) {
        // Comparing 65 with "A" compares 65 with 65. With a longer string the integer becomes text
        // instead: 5 against "abc" is compared as "5" and "abc".
        if ((a->type == KV_INT && IsOneCharString(b)) || (b->type == KV_INT && IsOneCharString(a))) {
            kval_convert(a, KV_INT);
            kval_convert(b, KV_INT);
            return KV_STRING;
        }
        int type = KV_INT;
        if (a->type == KV_STRING || b->type == KV_STRING)
            type = KV_STRING;
        else if (a->type == KV_DOUBLE || b->type == KV_DOUBLE)
            type = KV_DOUBLE;
        kval_convert(a, type);
        kval_convert(b, type);
        return type;
    }
    // Doubles are tested before characters, so 1.5 and "A" become 1.5 and 65.0; "a" and 1 fall to
    // the next test and become 97 and 1.
    if (a->type == KV_DOUBLE || b->type == KV_DOUBLE) {
        kval_convert(a, KV_DOUBLE);
        kval_convert(b, KV_DOUBLE);
        return KV_DOUBLE;
    }
    if (IsOneCharString(a) || IsOneCharString(b)) {
        kval_convert(a, KV_INT);
        kval_convert(b, KV_INT);
        return KV_STRING;
    }
    // One integer operand is enough to get past this test; the conversion below still raises if
    // the other has no integer, such as "abc".
    if (a->type != KV_INT && b->type != KV_INT)
        k_value_error(a, "Illegal arithmetic operation on non-integers");
    kval_convert(a, KV_INT);
    kval_convert(b, KV_INT);
    return KV_INT;
}

// Values of different type are unequal without conversion, so 1 and 1.0 do not match. Doubles
// match within the epsilon, objects decide through IsEqual, and two undefined values answer 0.
int kval_equal(const KVAL* a, const KVAL* b) {
    if (a->type != b->type)
        return 0;
    switch (a->type) {
    case KV_INT:
        return a->payload.i == b->payload.i;
    case KV_DOUBLE:
        return is_within_epsilon(a->payload.d - b->payload.d);
    case KV_STRING:
        return k_strcmp_case(a->StringChars(), b->StringChars()) == 0;
    case KV_OBJ:
        return a->payload.object->IsEqual(b->payload.object) ? 1 : 0;
    default:
        return 0;
    }
}

// Exact sameness, stricter than kval_equal: doubles match bit by bit, so 0.0 and -0.0 differ, and
// objects must be the same instance. Two undefined values are identical.
int kval_identical(const KVAL* a, const KVAL* b) {
    if (a->type != b->type || (a->flags & KVF_NULL_OBJ) != (b->flags & KVF_NULL_OBJ))
        return 0;
    switch (a->type) {
    case KV_UNDEF:
        return 1;
    case KV_STRING: {
        const char* x = a->StringChars();
        const char* y = b->StringChars();
        return x && y ? std::strcmp(x, y) == 0 : x == y;
    }
    case KV_DOUBLE:
        return std::memcmp(&a->payload.d, &b->payload.d, sizeof(double)) == 0;
    case KV_OBJ:
        return a->payload.object == b->payload.object;
    default:
        return a->payload.word == b->payload.word;
    }
}

// When the types differ, both operands are converted in place, so pass copies if the originals
// matter. The switch then uses the converted type of a, not the answer of kval_common_type.
int kval_compare(KVAL* a, KVAL* b) {
    if (a->type != b->type)
        kval_common_type(a, b, 1);
    switch (a->type) {
    case KV_INT:
        // Widened before subtracting, because 2147483647 minus -1 would overflow in 32 bits.
        return Sign(static_cast<long double>(a->payload.i) - b->payload.i);
    case KV_OBJ: {
        // Ordering by address is consistent while the objects live, but says nothing about their
        // contents and can change from run to run.
        uintptr_t x = reinterpret_cast<uintptr_t>(a->payload.object);
        uintptr_t y = reinterpret_cast<uintptr_t>(b->payload.object);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case KV_DOUBLE: {
        double d = a->payload.d - b->payload.d;
        if (is_within_epsilon(d))
            return 0;
        return d > 0 ? 1 : -1;
    }
    case KV_STRING:
        return k_strcmp_case(a->StringChars(), b->StringChars());
    default:
        return 0;
    }
}

// ---- arrays ----------------------------------------------------------------------------------------------

namespace {
// Sits directly in front of element 0, and its 16 bytes keep that element on a 16-byte offset
// within the block.
struct alignas(16) ArrayHeader {
    int32_t count;
};
static_assert(sizeof(ArrayHeader) == 16, "values stay aligned behind the count");

// Steps back one header from the first element, so it is valid only for a pointer that
// kval_array_new answered, not for an element further in or an ordinary KVAL array.
ArrayHeader* HeaderOf(const KVAL* array) {
    return reinterpret_cast<ArrayHeader*>(const_cast<KVAL*>(array)) - 1;
}
}  // namespace

// A negative count is taken as 0, which still answers a non-null pointer to an empty array. The
// block must go back through kval_array_free, because the address handed out is not the one that
// was allocated.
KVAL* kval_array_new(int count) {
    if (count < 0)
        count = 0;
    void* block = ::operator new(sizeof(ArrayHeader) + sizeof(KVAL) * static_cast<size_t>(count));
    auto* header = new (block) ArrayHeader{count};
    KVAL* values = reinterpret_cast<KVAL*>(header + 1);
    for (int i = 0; i < count; i++)
        new (&values[i]) KVAL();
    return values;
}

void kval_array_free(KVAL* array) {
    if (!array)
        return;
    ArrayHeader* header = HeaderOf(array);
    for (int i = 0; i < header->count; i++)
        array[i].~KVAL();
    ::operator delete(header);
}

int kval_array_count(const KVAL* array) { return array ? HeaderOf(array)->count : 0; }

void kval_array_clear(KVAL* array, int count) {
    for (int i = 0; array && i < count; i++)
        kval_clear(&array[i]);
}

void kval_array_move(KVAL* from, KVAL* to, int count) {
    if (!from || !to || from == to || count <= 0)
        return;
    // Overlapping ranges need the right direction, as in memmove: moving 3 values from slot 0 to
    // slot 1 must run 2, 1, 0, or slot 1 would be overwritten before it was moved. Source slots
    // that are not refilled end up undefined.
    if (to < from) {
        for (int i = 0; i < count; i++)
            kval_take(&from[i], &to[i]);
    } else {
        for (int i = count - 1; i >= 0; i--)
            kval_take(&from[i], &to[i]);
    }
}

// A negative count searches until KV_END_OF_LIST, so such an array must contain that marker. The
// wanted type is tested first, which lets a search for KV_END_OF_LIST itself succeed.
KVAL* kval_array_find_type(KVAL* array, int count, int type) {
    if (!array)
        return nullptr;
    for (int i = 0; count < 0 || i < count; i++) {
        if (array[i].type == type)
            return &array[i];
        if (count < 0 && array[i].type == KV_END_OF_LIST)
            return nullptr;
    }
    return nullptr;
}

// Never shrinks. A null array with count 0 simply gets a new block; otherwise the elements move to
// a new address, and pointers to old elements or to their inline text become invalid.
KVAL* kval_array_grow(KVAL** array, int* count, int newCount) {
    if (newCount <= *count)
        return *array;
    KVAL* grown = kval_array_new(newCount);
    KVAL* old = *array;
    for (int i = 0; old && i < *count; i++) {
        grown[i].CopyFieldsFrom(old[i]);
        // Forgotten so that destroying the old array does not release strings and references that
        // now belong to the new one.
        old[i].Forget();
    }
    kval_array_free(old);
    *array = grown;
    *count = newCount;
    return grown;
}

// Rewrites only the type byte, leaving flags and payload. The values must own nothing, since
// ReleasePayload picks the way to release by type.
void kval_array_set_type(KVAL* array, int count, int type) {
    for (int i = 0; array && i < count; i++)
        array[i].type = static_cast<BYTE>(type);
}

// ---- archive form ------------------------------------------------------------------------------------------

void KVAL::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        switch (type) {
        case KV_UNDEF:
            ar << static_cast<BYTE>(KV_UNDEF);
            return;
        case KV_INT:
            ar << static_cast<BYTE>(KV_INT) << static_cast<int>(payload.i);
            return;
        case KV_DOUBLE:
            ar << static_cast<BYTE>(KV_DOUBLE) << payload.d;
            return;
        case KV_STRING:
            ar << static_cast<BYTE>(KV_STRING)
               << CString(StringChars() ? StringChars() : "");
            return;
        case KV_OBJ:
            ar << static_cast<BYTE>(KV_OBJ);
            ar.WriteObject(payload.object);
            return;
        default:
            // Only the type byte is stored for these types. Loading then takes its own default
            // branch, which reads nothing further and clears the value, so the archive stays in
            // step.
            ar << type;
            debug_printf("KVAL::Serialize store %d\n", type);
            return;
        }
    }
    BYTE kind = 0;
    ar >> kind;
    switch (kind) {
    case KV_UNDEF:
        kval_clear(this);
        return;
    case KV_INT: {
        int number = 0;
        ar >> number;
        kval_set_int(number, this);
        return;
    }
    case KV_DOUBLE: {
        double number = 0;
        ar >> number;
        kval_set_double(number, this);
        return;
    }
    case KV_STRING: {
        CString text;
        ar >> text;
        AssignStringCopy(this, text);
        return;
    }
    case KV_OBJ: {
        KOBJ* object = nullptr;
        typed_ptr_serialize(&object, ar, RUNTIME_CLASS(KOBJ));
        // The value takes a reference of its own before the local pointer is given up on the next
        // line; in the reverse order the object could be gone before it was stored.
        kval_set_object(object, this);
        KOBJ::UnsetPtr(&object);
        return;
    }
    default:
        debug_printf("KVAL::Serialize load type %d\n", kind);
        kval_clear(this);
        return;
    }
}
