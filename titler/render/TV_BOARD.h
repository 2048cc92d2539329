// TV_BOARD: the one interface through which the title designer would drive a video output board,
// and TV_FBUF, the frame buffer such a board shows. The program runs without a board: every
// operation does nothing or answers a constant, and what a board would show appears in the
// program's own windows. The interface is kept whole so that a board can be added behind it.
#pragma once
#include <afx.h>
#include <afxcoll.h>

#include "imaging/FBUF.h"

class TV_FBUF : public FBUF {
    DECLARE_DYNCREATE(TV_FBUF)
    DECLARE_KCLASS(TV_FBUF)
public:
    TV_FBUF();
    TV_FBUF(int width, int height);

    // A board's own state; 1, 0, 0 and 0 here.
    int32_t m_boardState = 1;
    int32_t m_boardValue1 = 0;
    int32_t m_boardValue2 = 0;
    int32_t m_boardValue3 = 0;
};

class TV_BOARD : public CObject {
    DECLARE_DYNCREATE(TV_BOARD)
public:
    TV_BOARD();
    ~TV_BOARD() override;

    // A channel usage other than offline starts the output; offline stops it.
    virtual void StartOutput() {}
    virtual void StopOutput() {}
    virtual void Operation7(int) {}
    virtual int Operation8(int, int, int) { return 0; }
    virtual void Operation9(int) {}
    virtual void Operation10(int) {}
    // The application calls it with 0.
    virtual void Operation11(int) {}
    virtual void Operation12(int) {}
    virtual void Operation13() {}
    virtual void Operation14() {}
    virtual void Operation15(int, int) {}
    virtual int Operation16() { return 0; }
    virtual int Operation17() { return 0; }
    virtual int Operation18() { return 0; }
    virtual int Operation19() { return 0; }
    virtual int Operation20() { return 0; }
    virtual int Operation21() { return 0; }
    // Whether the board renders the view's display buffer itself: never, so the graphic view
    // always draws through an ordinary frame buffer.
    virtual int RendersDisplayBuffer() { return 0; }
    virtual int Operation23(int) { return 0; }
    virtual int Operation24() { return 0; }
    virtual int Operation25() { return 0; }
    virtual int Operation26() { return 0; }
    virtual int Operation27(int first, int) { return first; }
    // A board buffer of the given buffer's size (its pixels are not copied).
    virtual TV_FBUF* NewFbufFrom(FBUF* fbuf, int, int);
    virtual TV_FBUF* NewFbufRect(int width, int height, int, int);
    virtual TV_FBUF* NewFbuf();

    int32_t m_state[3] = {0, 0, 0};
    CString m_name;
    int32_t m_values[4] = {0, 0, 0, 0};
    int32_t m_mode = 0;
    CObList m_buffers{10};
    CString m_text;
};

// The application's board: made by class name once (CreateTvBoard), a plain TV_BOARD otherwise.
TV_BOARD* GetTvBoard();
// Makes the board of the named class (a TV_BOARD or derived class) the application's; null and
// the board unchanged when the class is unknown or no board class.
TV_BOARD* CreateTvBoard(const char* className);
// Deletes the application's board (at exit).
void DeleteTvBoard();
// The idle pass's board hook: nothing.
void TvBoardIdle(TV_BOARD* board);

// ---- what a board driver would answer (no caller: there is no board) ----
// Operations 16 to 21 of a board (0 without one).
int BoardOperation16(TV_BOARD* board);
int BoardOperation17(TV_BOARD* board);
int BoardOperation18(TV_BOARD* board);
int BoardOperation19(TV_BOARD* board);
int BoardOperation20(TV_BOARD* board);
int BoardOperation21(TV_BOARD* board);
// A board error: beep and show the text; the text of the highest level so far is kept.
void RecordBoardError(int level, const char* text);
const CString& GetBoardErrorText();
// Output is always ready without a board: 0.
BOOL IsBoardOutputNotReady();
BOOL IsBoardField();
// The board that holds the hardware settings.
TV_BOARD* GetHardwareBoard();
// The board driver's frame size.
inline void GetBoardFrameSize(int* width, int* height) {
    *width = 720;
    *height = 486;
}

// ---- playback hooks: there is no sequence player in this system ----
class SEQUENCE_PLAYER {
public:
    static BOOL IsPlaying(const SEQUENCE_PLAYER*) { return FALSE; }
};
inline SEQUENCE_PLAYER* GetSequencePlayer(int) { return nullptr; }
// A playback request by name: 0.
inline int PlaySequence(const char*) { return 0; }
// The object being played (none), and the further playback queries (0).
inline CObject* GetPlayedObject() { return nullptr; }
inline int IsSequencePaused() { return 0; }
inline int GetSequenceFrame() { return 0; }
inline int GetSequenceLength() { return 0; }
inline int IsSequenceLooping() { return 0; }
// The end of macro learning: nothing to tell a player.
inline void OnMacroLearnEnd() {}
// The K player's trigger: never pending, so a trigger frame never waits; the reset does nothing.
inline BOOL TriggerPending() { return FALSE; }
inline void ResetTrigger() {}

// The channel command and the board's classes.
void register_board_commands();
