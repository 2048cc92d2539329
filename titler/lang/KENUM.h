// KENUM: a choice list of the language: rows of its own (a list declared in K), or the rows of a
// choice parameter or choice-typed system variable it stands for.
#pragma once
#include <vector>

#include "lang/CHOICE_DESC.h"
#include "lang/KOBJ.h"
#include "lang/KPTR.h"

struct SYSVAR_DESC;
class KPARAM;

class KENUM : public KOBJ {
    DECLARE_DYNCREATE(KENUM)
    DECLARE_KCLASS(KENUM)
public:
    KENUM();
    // count own rows named from 1 to count, each valued by its position.
    explicit KENUM(int count);
    ~KENUM() override;

    // Sets own row i (from 0): its name, help and flags; the last row is marked as the last.
    void SetRow(int i, const char* name, const char* help, uint32_t flags);
    void StandFor(KPARAM* parameter);
    void StandFor(SYSVAR_DESC* row);
    // The rows (own, or those of the source); null when there are none.
    const CHOICE_DESC* Rows() const;

    KOBJ* Dup() const override;
    void TakeContents(KOBJ* source) override;

    uint32_t m_flags2;

protected:
    BOOL IsEqualData(const KOBJ& other) const override;

private:
    std::vector<CHOICE_DESC> m_rows;
    std::vector<CString> m_texts;  // two per row: name and help
    KPTR<KPARAM> m_param;
    SYSVAR_DESC* m_sysvar;
};

// The KENUM a text names: "$list", "@variable", "command/parameter" or a parameter of the
// command being defined. Errors are parameter errors at index of the routine's command.
KENUM* find_choice_list(const char* text, const void* routine, int index);
