// K class records: one static record per K class, with its four-character tag, its framework
// run-time class, the count of its live heap objects and the learn listing's name counter.
//
// Records are linked into the list of registered classes at start-up, in a defined order
// (register_lang_kclasses and the registration functions of the other subsystems), never by static
// initialisers spread over files. A record carries its tag and run-time class from the start, so an
// object made before registration still has its tag.
#pragma once
#include <afx.h>
#include <cstddef>
#include <cstdint>

// A class tag written like a multi-character constant: the first character in the most
// significant byte; a three-letter tag keeps a zero top byte ("pgm" is 0x0070676D).
template <size_t N>
constexpr uint32_t ktag(const char (&text)[N]) {
    static_assert(N >= 2 && N <= 5, "a class tag has one to four characters");
    uint32_t value = 0;
    for (size_t i = 0; i + 1 < N; i++)
        value = (value << 8) | static_cast<unsigned char>(text[i]);
    return value;
}

struct KCLASS_REC {
    KCLASS_REC* next;            // the list of registered classes, newest first
    uint32_t tag;
    CRuntimeClass* runtimeClass; // class name, object size and base class
    int32_t liveCount;           // heap objects constructed and not yet released to count 0
    int32_t nameCounter;         // numbers the learn listing's generated variable names
    uint32_t kinds;              // the run-time kinds the class is of (KKinds.h), filled on first use
};

// Declared inside a K class (after DECLARE_DYNAMIC/DYNCREATE/SERIAL): its record and the override
// that answers it.
// KRuntimeClass names the framework class to templates such as KPTR<T>.
#define DECLARE_KCLASS(class_name)                                                      \
public:                                                                                 \
    static KCLASS_REC kclass##class_name;                                               \
    static CRuntimeClass* KRuntimeClass() { return RUNTIME_CLASS(class_name); }         \
    KCLASS_REC* GetClassRecord() const override;

#define IMPLEMENT_KCLASS(class_name, tag_text)                                               \
    KCLASS_REC class_name::kclass##class_name = {nullptr, ktag(tag_text),                    \
                                                 RUNTIME_CLASS(class_name), 0, 0, 0};        \
    KCLASS_REC* class_name::GetClassRecord() const { return &class_name::kclass##class_name; }

#define KCLASS_RECORD(class_name) (&class_name::kclass##class_name)

// Fills the record's tag and run-time class and links it at the head of the class list (once; a
// second registration of the same record only refreshes the fields). The first registration also
// fills the choice list of value-type names. Returns the record.
KCLASS_REC* register_kclass(KCLASS_REC* record, uint32_t tag, CRuntimeClass* runtimeClass);
// The same with the tag and class the record already carries.
KCLASS_REC* register_kclass(KCLASS_REC* record);

// The record with that tag, or null (tag 0 gives null). Looked up through a one-entry cache.
KCLASS_REC* find_kclass(uint32_t tag);
// Its run-time class, or null.
CRuntimeClass* find_kclass_info(uint32_t tag);
// The class name, empty for a null record or an unknown tag.
CString kclass_record_name(const KCLASS_REC* record);
CString kclass_name(uint32_t tag);

// The newest registered record (follow next for the others) and the number registered.
KCLASS_REC* kclass_list();
int kclass_count();

// Registers the K classes of the object system and the command language, in a fixed order. The
// application's start-up calls it first, then the registrations of the other subsystems.
void register_lang_kclasses();
// Installs the system variables, gives the language's own commands their bodies and builds the
// command registry (once). Start-up calls it after every subsystem has registered its classes
// and plugged its command bodies and system-variable getters.
void k_language_startup();
