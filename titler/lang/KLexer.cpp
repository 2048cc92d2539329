#include "lang/KLexer.h"

#include "lang/KVAL.h"

CString token_name(int code) {
    switch (code) {
    case KV_UNDEF:
        return "NOVAL";
    case KV_INT:
        return "INT";
    case KV_DOUBLE:
        return "REAL";
    case KV_STRING:
        return "STRING";
    case KV_OBJ:
        return "OBJECT";
    case KV_SYSVAR:
        return "SYSVAR";
    case KV_END_OF_LIST:
        return "end of statement";
    default: {
        CString text;
        text.Format("token %d", code);
        return text;
    }
    }
}
