// CHANNEL_MANAGER: the program and preview title documents of each channel. Within a channel the
// title numbered 1 (or 0) is the program document (type -6) and the others are previews (-5).
// What is here so far: the slots of the two roles per channel, finding or making the document of
// a role, and swapping the roles (recorded for undo). Windows, captions and the output board
// join with the frames.
#pragma once
#include <afx.h>

class KGEN_DOC;
class TARSO_DOC;

class CHANNEL_MANAGER {
public:
    // The title of the role (-6 program, -5 preview) in the channel (0 or 1): the slot's
    // document, else an open one of that role; with create, a new title on the channel when
    // there is none (none while the application is closing).
    KGEN_DOC* GetChannelDoc(int type, int channel, BOOL create = TRUE);
    // The channel of the current title; channel A without one.
    static int CurrentChannel();
    // Of the current title's channel (channel A without one).
    KGEN_DOC* GetProgramDoc();
    KGEN_DOC* GetPreviewDoc();
    // Records a title in the slot of its channel and role; nothing for a number of 0 or less.
    void SetChannelDoc(TARSO_DOC* doc);
    // Clears every slot that holds the document.
    void ForgetDoc(TARSO_DOC* doc);
    // The preview and program titles of the current channel exchange numbers, and so roles.
    void SwapChannels();
    // Whether a program title that closes can leave its role to another title of its channel;
    // TRUE for any other document.
    BOOL ActivateOtherProgram(TARSO_DOC* doc);
    // Nothing while the application closes; otherwise channel A's program and preview titles are
    // looked up or made, and channel B's closed.
    void RefreshChannels();
    // Forgets every slot (at exit).
    void Reset() { m_slots[0][0] = m_slots[0][1] = m_slots[1][0] = m_slots[1][1] = nullptr; }
    // Titles are always rendered at the output raster.
    static BOOL RendersToBoard() { return TRUE; }
    // One channel only is never the case here (asked by the window layouts).
    static BOOL IsSingleChannel() { return FALSE; }
    // The application's echo of a command text: nothing in this system.
    static void EchoCommand(const char*, int) {}
    // What the output board shows (the channel command): 0 offline, 1 program and preview (3,
    // online, counts as 1), 4 a single channel. Any usage but offline starts the board's output
    // before the channels are refreshed; offline stops it afterwards.
    void SetChannelUsage(int usage);
    // The board keeps no output state across a change of hardware settings, so there is never a
    // usage to switch off and back on around one: 0.
    int GetChannelUsage() const { return 0; }
    // There is no board to wait for.
    static BOOL IsOutputReady() { return TRUE; }
    // Told of each window activation command of a child frame: nothing in this system.
    static void CommandHook(const char*) {}
    // The caption of a title window: string 1613, with ".n" when several numbered previews exist.
    static void FormatChannelCaption(TARSO_DOC* doc, CString& text);
    // Several numbered titles are open, so the title's number tells it apart.
    static BOOL HasNumberedPreviews(const TARSO_DOC* doc);

private:
    // [channel][0 preview, 1 program]
    KGEN_DOC* m_slots[2][2] = {{nullptr, nullptr}, {nullptr, nullptr}};
};

CHANNEL_MANAGER* GetChannelManager();
