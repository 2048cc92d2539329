/*
 * Keeps the application's one video board in g_board and supplies the channel command, the frame
 * buffer makers and the board error record around it. GetTvBoard makes a plain board on first
 * request, CreateTvBoard puts one of a named class in its place, and DeleteTvBoard leaves none.
 * The channel command goes to the channel manager and not to the board, and the error level and
 * text live apart from the board, so they outlast its replacement.
 */
#include "render/TV_BOARD.h"

#include "app/CHANNEL_MANAGER.h"
#include "app/TarsoStatus.h"
#include "lang/CHOICE_DESC.h"
#include "lang/KBindings.h"
#include "lang/KVAL.h"
#include "lang/PARAM_DESC.h"

IMPLEMENT_DYNCREATE(TV_FBUF, FBUF)
IMPLEMENT_KCLASS(TV_FBUF, "tvfb")
IMPLEMENT_DYNCREATE(TV_BOARD, CObject)

TV_FBUF::TV_FBUF() : FBUF(KCLASS_RECORD(TV_FBUF), 0, 0) {}

TV_FBUF::TV_FBUF(int width, int height) : FBUF(KCLASS_RECORD(TV_FBUF), width, height) { Allocate(); }

TV_BOARD::TV_BOARD() = default;

TV_BOARD::~TV_BOARD() = default;

TV_FBUF* TV_BOARD::NewFbufFrom(FBUF* fbuf, int, int) {
    // Without a source the result is the default 0 by 0 buffer, for which Allocate is not called;
    // the sized constructor calls it at once.
    return fbuf ? new TV_FBUF(fbuf->Width(), fbuf->Height()) : new TV_FBUF;
}

TV_FBUF* TV_BOARD::NewFbufRect(int width, int height, int, int) { return new TV_FBUF(width, height); }

TV_FBUF* TV_BOARD::NewFbuf() { return new TV_FBUF; }

namespace {

TV_BOARD* g_board = nullptr;

#define ROUTINE(f) reinterpret_cast<const void*>(&(f))

int cmd_channel(int usage) {
    GetChannelManager()->SetChannelUsage(usage);
    return 0;
}

int cmd_channel_wrapper(KVAL* a, int) { return cmd_channel(kval_int(&a[0])); }

const K_BINDING kBoardBindings[] = {{"channel", cmd_channel_wrapper, ROUTINE(cmd_channel), nullptr},
                                    {nullptr, nullptr, nullptr, nullptr}};

const CHOICE_DESC kc_channel_usage[] = {
    {"offline", 0, "Disable video output", 0},
    {"online", 3, "Assign Program to Vexa's video output", 0},
    {"program_preview", 1, "Assign Preview to Channel A output and Program to Channel B", 0},
    {"single_channel", 4, "Assign Program to Channel A output, disable Channel B output", CHOICE_LAST}};

}  // namespace

// The rows of the channel command (referred to by the command table).
extern const PARAM_DESC kp_channel[] = {
    {"usage", nullptr, 0x103, nullptr, kc_channel_usage, nullptr, nullptr, 0, nullptr, nullptr}};

TV_BOARD* GetTvBoard() {
    if (!g_board)
        g_board = new TV_BOARD;
    return g_board;
}

TV_BOARD* CreateTvBoard(const char* className) {
    // FromName finds a class by its runtime class name, and the IsDerivedFrom test is what makes
    // the static_cast below valid.
    CRuntimeClass* kind = className ? CRuntimeClass::FromName(className) : nullptr;
    if (!kind || !kind->IsDerivedFrom(RUNTIME_CLASS(TV_BOARD)))
        return nullptr;
    auto* board = static_cast<TV_BOARD*>(kind->CreateObject());
    if (!board)
        return nullptr;
    // The old board goes only once the new one exists, so a failed creation leaves the current one
    // in use. A pointer got earlier from GetTvBoard dangles after this.
    delete g_board;
    g_board = board;
    return board;
}

void DeleteTvBoard() {
    delete g_board;
    // Cleared so that a later GetTvBoard makes a new plain board and does not return the deleted
    // one.
    g_board = nullptr;
}

void TvBoardIdle(TV_BOARD*) {}

int BoardOperation16(TV_BOARD* board) { return board ? board->Operation16() : 0; }
int BoardOperation17(TV_BOARD* board) { return board ? board->Operation17() : 0; }
int BoardOperation18(TV_BOARD* board) { return board ? board->Operation18() : 0; }
int BoardOperation19(TV_BOARD* board) { return board ? board->Operation19() : 0; }
int BoardOperation20(TV_BOARD* board) { return board ? board->Operation20() : 0; }
int BoardOperation21(TV_BOARD* board) { return board ? board->Operation21() : 0; }

namespace {
int g_boardErrorLevel = -1;
CString& BoardErrorText() {
    static CString text;
    return text;
}
}  // namespace

void RecordBoardError(int level, const char* text) {
    TarsoBeep();
    StatusSetText(text ? text : "");
    // Only a strictly higher level replaces the text: levels 1, 3, 3, 2 leave the text of the
    // first 3. The start value of -1 lets level 0 be recorded. The beep and the status text above
    // come with every call.
    if (level > g_boardErrorLevel) {
        g_boardErrorLevel = level;
        BoardErrorText() = text ? text : "";
    }
}

const CString& GetBoardErrorText() { return BoardErrorText(); }

BOOL IsBoardOutputNotReady() { return !CHANNEL_MANAGER::IsOutputReady(); }

BOOL IsBoardField() { return FALSE; }

TV_BOARD* GetHardwareBoard() { return GetTvBoard(); }

void register_board_commands() {
    k_plug_commands(kBoardBindings);
}
