// The K table-file reader (read_table_file) on any file: rows split by separators or by column
// starts, between start and end marks. No crash; every failure is a K error with its message; the
// frame chain is back at its base afterwards.
#include <afxapp.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/TARSO_APP.h"
#include "app/TARSO_EXCEPTION.h"
#include "fuzz_kit.h"
#include "lang/KError.h"
#include "lang/KFRAME.h"
#include "lang/KLibrary.h"
#include "lang/KPlayer.h"
#include "lang/KStrings.h"
#include "lang/KTemp.h"
#include "lang/KVAL.h"
#include "lang/KValues.h"

namespace {

int Quiet(LPCTSTR, UINT, UINT) { return IDOK; }

void Check(bool ok) {
    if (!ok)
        abort();
}

void Setup() {
    fuzz_kit::MakeRoot();
    AfxSetMessageBoxHandler(Quiet);
    set_debug_sink([](const char*) {});
    TarsoRegisterKClasses();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        Setup();
        return true;
    }();
    (void)ready;
    // Two bytes of settings, up to four column starts, then the file.
    if (size < 2 || size > 65536)
        return 0;
    BYTE mode = data[0];
    int columns = data[1] % 5;
    if (size < 2 + static_cast<size_t>(columns))
        return 0;
    std::vector<KVAL> starts(static_cast<size_t>(columns));
    for (int i = 0; i < columns; i++)
        kval_set_int(static_cast<int8_t>(data[2 + i]), &starts[static_cast<size_t>(i)]);
    size_t skip = 2 + static_cast<size_t>(columns);
    if (!fuzz_kit::WriteInput("ktable.txt", data + skip, size - skip))
        return 0;
    try {
        eval_command_text("$rows[1] = 0");
        kframe_push();
        kframe_set_list_values(starts.data(), columns);
        read_table_file("$rows", "ktable.txt", (mode & 1) ? "[start]" : "", (mode >> 1) & 3,
                        (mode & 8) ? "[end]" : "", columns, (mode & 16) ? ",;" : "",
                        (mode & 32) ? "." : "");
        eval_command_text("$n = 0; $i = 1; while $i < 50; $n = $rows[$i]; $i += 1; end");
    } catch (TARSO_EXCEPTION* e) {
        Check(!e->m_text.IsEmpty());
        e->Delete();
    }
    clear_running_command();
    k_unwind_frames(3);
    Check(kframe_current() == kframe_base());
    clear_reference_list();
    kval_pool_reset();
    return 0;
}
