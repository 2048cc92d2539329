// KVAL: the one value record of the K language (16 bytes): a kind, ownership flags, the index of
// the parameter it is bound to, the lexer's token flags, its source position and an 8-byte payload.
//
// A value that owns its payload (KVF_OWNS: a heap string, or a counted object reference) frees or
// releases it whenever it is overwritten, cleared or destroyed. Strings of up to 7 characters live
// inside the payload. Values are copied by value into arrays; raw moves copy the fields and turn
// ownership into borrowing where both records remain.
#pragma once
#include <afx.h>
#include <cstdint>

class KOBJ;
struct SYSVAR_DESC;

// Value kinds (the lexer's token codes share the field).
#define KV_UNDEF 0
#define KV_INT 1
#define KV_DOUBLE 2
#define KV_STRING 3
#define KV_OBJ 4
#define KV_SYSVAR 5
#define KV_END_OF_LIST 52
#define KV_ENUM 70     // as a parameter type: a choice, held as an INT
#define KV_ANY 71      // as a parameter type: any value, taken unchanged
#define KV_UNALLOC 75  // a free value of the temporary pool

// Flags.
#define KVF_INLINE 0x01     // the string's characters are in the payload
#define KVF_SELF 0x02       // kval_data answers the record itself
#define KVF_OWNS 0x04       // the payload is a heap string to free or a reference to release
#define KVF_BORROWED 0x08   // the payload belongs to another record
#define KVF_NULL_OBJ 0x10   // the null object: an INT 0
#define KVF_PARAM_REF 0x20  // the value names a parameter
#define KVF_DEFAULT 0x40    // filled in from a parameter's default

// Token flags.
#define KVT_QUOTED 0x01
#define KVT_OPTION 0x02
#define KVT_KEYWORD 0x04
#define KVT_AFTER_LIST 0x08

// The unsupplied markers: "@noval" as an INT, and as a real (compared by exact equality).
#define K_NOVAL_INT ((int32_t)0x80000000)
constexpr double K_NOVAL_REAL = 123987654332465.84;

class KVAL {
public:
    KVAL() noexcept : type(KV_UNDEF), flags(0), paramIndex(0), tokenFlags(0), position(0) { payload.word = 0; }
    // A copy as kval_copy makes it.
    KVAL(const KVAL& other);
    // With dup, an object is replaced by its Dup (a null Dup gives the null object).
    KVAL(const KVAL& other, bool dup);
    // A string copy of the text.
    explicit KVAL(const char* text);
    ~KVAL();  // inline below
    KVAL& operator=(const KVAL& other);

    void Clear();
    void SetInt(int32_t value);
    // The second integer setter of the record: the same INT.
    void SetInt2(int32_t value) { SetInt(value); }
    void SetDouble(double value);
    void SetString(const char* text);
    void SetObject(KOBJ* object);

    int32_t Int() const;
    double Double() const;
    CString String() const;
    KOBJ* Object() const;
    BOOL IsNullObject() const { return type == KV_INT && (flags & KVF_NULL_OBJ); }

    // The stored form: the kind byte, then the payload by kind.
    void Serialize(CArchive& ar);

    // The string's characters (inside the record or on the heap), or null.
    const char* StringChars() const;

    BYTE type;
    BYTE flags;
    BYTE paramIndex;
    BYTE tokenFlags;
    int32_t position;
    union Payload {
        int32_t i;
        double d;
        char inlineText[8];
        char* heapText;
        KOBJ* object;
        uintptr_t word;
    } payload;

    // Copies the six fields as they are (no ownership work).
    void CopyFieldsFrom(const KVAL& other) noexcept;
    // Forgets the payload without releasing it: UNDEF with no flags.
    void Forget() noexcept;
};

static_assert(sizeof(KVAL) == 16, "a value is a 16-byte record");

// ---- setting -------------------------------------------------------------------------------------------
void kval_clear(KVAL* value);

// Values without a payload of their own are made and dropped on every step of the run time.
inline KVAL::~KVAL() {
    if (flags & KVF_OWNS)
        kval_clear(this);
}
void kval_set_int(int32_t number, KVAL* value);
void kval_set_double(double number, KVAL* value);
// Up to 7 characters inside the record, longer ones in an owned heap copy; a null text gives the
// null object; the value's own characters leave it unchanged.
void kval_set_string(const char* text, KVAL* value);
// An owned heap buffer of n + 1 bytes (first byte 0) for n > 0; the value stays UNDEF otherwise.
char* kval_alloc_string(KVAL* value, int n);
void kval_set_char(char ch, KVAL* value);
// A counted reference; null gives the null object; the object already held changes nothing.
void kval_set_object(KOBJ* object, KVAL* value);
// An uncounted (borrowed) reference.
void kval_set_object_noref(KOBJ* object, KVAL* value);
// From a raw value by kind (see the language's value kinds); raw is the word itself for INT, ENUM
// and other kinds, and the address of the double, text, object, row or value otherwise.
void kval_set_typed(int type, const void* raw, KVAL* value);

// ---- reading (errors raise at the value's source position) ------------------------------------------
int32_t kval_int(const KVAL* value);
double kval_double(const KVAL* value);
// kval_int without "Number required".
int32_t kval_number(const KVAL* value);
// The value as text; "String required" when it has none.
CString kval_string(const KVAL* value);
// The text of a value: a string's characters, a number's text, "%s(%x)" for an object; empty for
// other kinds. The text is the caller's own.
CString kval_chars(const KVAL* value);
CString kval_text(const KVAL* value);
// Whether kval_chars has text for the value.
BOOL kval_has_text(const KVAL* value);
// The object of an OBJ; "k_object(): object required" otherwise.
KOBJ* k_object_arg(const KVAL* value);
// UNDEF, the null object and INT 0 give null; an OBJ its object; others raise.
KOBJ* k_object(const KVAL* value);
// KVF_SELF: the record; DOUBLE: the payload's address; STRING: its characters; else the payload
// word as a pointer.
void* kval_data(KVAL* value);
void kval_string_or_default(CString* text, const KVAL* value);
// The object of an OBJ value when it is of the class or a derived one, else null.
KOBJ* kval_object_of_class(const KVAL* value, const CRuntimeClass* runtimeClass);

// ---- copying and moving ----------------------------------------------------------------------------------
// A copy that owns its own payload; also takes the source's null and parameter-reference flags, its
// parameter index, source position and token flags. A null source gives the null object.
void kval_copy(const KVAL* from, KVAL* to);
// The target is released, then the record copied; the source keeps ownership (the copy borrows).
void kval_move_raw(const KVAL* from, KVAL* to);
// Moves a value: a borrowed source is copied (the target owns its copy); the source is emptied.
// A borrowed value assigned to itself is the internal error "oops!!".
void kval_assign(KVAL* from, KVAL* to);
// The target is released, the record moved, the source made UNDEF.
void kval_take(KVAL* from, KVAL* to);

// ---- conversion and comparison ---------------------------------------------------------------------------
void kval_convert(KVAL* value, int type);
int kval_common_type(KVAL* a, KVAL* b, int compare);
int kval_equal(const KVAL* a, const KVAL* b);
// The two records hold the same value: kind, null mark and payload; strings by their characters,
// objects by identity, UNDEF equal to UNDEF. What the K classes' equality uses for their fields.
int kval_identical(const KVAL* a, const KVAL* b);
int kval_compare(KVAL* a, KVAL* b);

// ---- arrays: blocks of values preceded by their count ------------------------------------------------------
// A new block of count UNDEF values.
KVAL* kval_array_new(int count);
// Releases the values and frees the block (null ignored).
void kval_array_free(KVAL* array);
int kval_array_count(const KVAL* array);
void kval_array_clear(KVAL* array, int count);
void kval_array_move(KVAL* from, KVAL* to, int count);
// The first value of the kind; count -1 runs to the end-of-list value.
KVAL* kval_array_find_type(KVAL* array, int count, int type);
KVAL* kval_array_grow(KVAL** array, int* count, int newCount);
void kval_array_set_type(KVAL* array, int count, int type);
