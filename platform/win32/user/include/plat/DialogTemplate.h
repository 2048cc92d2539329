// Dialog templates made in memory, for dialogs that live in no resource: the common dialogs, and
// modules that have no resource library of their own.
#pragma once
#include <string>
#include <vector>

#include "../windlg.h"

namespace plat::dlg {

// Builds a DLGTEMPLATE in memory, in dialog units of an 8-point "MS Sans Serif".
class TemplateBuilder {
public:
    TemplateBuilder(DWORD style, short cx, short cy, const std::string& caption, DWORD exStyle = 0);
    void Add(const char* className, const std::string& text, WORD id, DWORD style, short x, short y,
             short cx, short cy, DWORD exStyle = 0);
    const DLGTEMPLATE* Get();

private:
    void Word(WORD w);
    void Dword(DWORD d);
    void Text(const std::string& ansi);
    void Align4();
    std::vector<BYTE> bytes_;
    WORD count_ = 0;
};

}  // namespace plat::dlg
