// CHANNEL_MANAGER: the program and preview channels of the graphic documents. So far the least
// form undo needs: swapping the two channels' documents, recorded for undo.
#pragma once

class KGEN_DOC;

class CHANNEL_MANAGER {
public:
    // The program (channel above 1) and preview documents; null when none.
    static KGEN_DOC* GetProgramDoc();
    static KGEN_DOC* GetPreviewDoc();
    // Swaps the channel numbers of the program and preview documents (recorded for undo).
    static void SwapChannels();
    // The application's echo of a command text: nothing in this system.
    static void EchoCommand(const char*, int) {}
};
