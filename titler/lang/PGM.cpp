/*
 * Constructs, moves and compares the record of one K program. TakeContents hands the parts and the
 * texts from one record to another and empties the source, while IsEqualData compares two records
 * field by field on top of the KNODE comparison.
 */
#include "lang/PGM.h"

IMPLEMENT_DYNCREATE(PGM, KNODE)
IMPLEMENT_KCLASS(PGM, "pgm")

PGM::PGM()
    : KNODE(KCLASS_RECORD(PGM)), m_localCount(0), m_textLoaded(0), m_kind(0), m_hidden(0), m_passAction(0),
      m_argumentCount(nullptr) {}

void PGM::TakeContents(KOBJ* source) {
    auto* other = static_cast<PGM*>(source);
    m_localCount = other->m_localCount;
    m_commands = other->m_commands;
    m_symbols = other->m_symbols;
    m_actions = other->m_actions;
    m_path = other->m_path;
    m_text = other->m_text;
    m_textLoaded = other->m_textLoaded;
    m_kind = other->m_kind;
    m_hidden = other->m_hidden;
    m_passAction = other->m_passAction;
    m_name = other->m_name;
    m_argumentCount = other->m_argumentCount;
    // The source lets go of what it handed over, so the parts end up with one record. Its kind and
    // hidden mark keep their values.
    other->m_commands = nullptr;
    other->m_symbols = nullptr;
    other->m_actions = nullptr;
    other->m_argumentCount = nullptr;
    other->m_localCount = 0;
    other->m_path.Empty();
    other->m_text.Empty();
    other->m_name.Empty();
}

BOOL PGM::IsEqualData(const KOBJ& other) const {
    const auto& o = static_cast<const PGM&>(other);
    // m_argumentCount is compared as a pointer: two programs with separate KSYM objects are
    // unequal even if those objects are alike.
    return KNODE::IsEqualData(other) && m_localCount == o.m_localCount &&
           m_commands == o.m_commands && m_symbols == o.m_symbols && m_actions == o.m_actions &&
           m_path == o.m_path && m_text == o.m_text && m_textLoaded == o.m_textLoaded &&
           m_kind == o.m_kind && m_hidden == o.m_hidden && m_name == o.m_name &&
           m_argumentCount == o.m_argumentCount;
}
