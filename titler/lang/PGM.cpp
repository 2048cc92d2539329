#include "lang/PGM.h"

IMPLEMENT_DYNCREATE(PGM, KNODE)
IMPLEMENT_KCLASS(PGM, "pgm")

PGM::PGM()
    : KNODE(KCLASS_RECORD(PGM)), m_localCount(0), m_textLoaded(0), m_kind(0), m_hidden(0),
      m_argumentCount(nullptr) {}
