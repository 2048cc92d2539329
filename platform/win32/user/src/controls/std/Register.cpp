// The standard control classes join the built-in classes when the library loads.
#include "Controls.h"
#include "plat/User.h"

namespace plat::user::ctrl {
namespace {

// Registers the window classes of the standard controls as a side effect of loading. One helper
// fills in what the classes share, the global-class style and kWindowBytes of extra window
// storage, while the constructor of a static object supplies the name, procedure, style and cursor
// that differ.
void Register(const char* name, WNDPROC proc, UINT style, LPCSTR cursor) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = style | CS_GLOBALCLASS;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = kWindowBytes;
    wc.hCursor = LoadCursorA(nullptr, cursor);
    wc.lpszClassName = name;
    RegisterSystemClass(wc);
}

struct Registrar {
    Registrar() {
        Register("BUTTON", ButtonProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW,
                 IDC_ARROW);
        Register("STATIC", StaticProc, CS_DBLCLKS | CS_PARENTDC, IDC_ARROW);
        Register("EDIT", EditProc, CS_DBLCLKS | CS_PARENTDC, IDC_IBEAM);
        Register("LISTBOX", ListBoxProc, CS_DBLCLKS | CS_PARENTDC, IDC_ARROW);
        Register("COMBOBOX", ComboBoxProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW,
                 IDC_ARROW);
        Register("COMBOLBOX", ComboListProc, CS_DBLCLKS | CS_SAVEBITS, IDC_ARROW);
        Register("SCROLLBAR", ScrollBarProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW,
                 IDC_ARROW);
    }
};
// The constructor runs during static initialization, so the registration code cannot count on
// globals of other source files being constructed yet.
const Registrar g_registrar;

}  // namespace
}  // namespace plat::user::ctrl
