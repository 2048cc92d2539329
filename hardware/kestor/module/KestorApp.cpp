// The library's application object and the palette class it registers. Loading the library
// builds them; the library never runs a message loop of its own.
#include "afxwin.h"

namespace {

class KestorApp : public CWinApp {
public:
    KestorApp() : CWinApp(NULL) {}
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(KestorApp, CWinApp)
END_MESSAGE_MAP()

KestorApp theApp;

}  // namespace

// Registered with the library's classes; nothing creates one.
class APalette : public CPalette {
    DECLARE_DYNAMIC(APalette)
};

IMPLEMENT_DYNAMIC(APalette, CPalette)
