// The library's state behind VexaUl, and the two back ends that serve it.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TitleVexa.h"

// What a back end does with the caller's title.
class VexaBackEnd {
public:
    virtual ~VexaBackEnd() = default;
    // Whether the bytes are a title of this back end; the text it holds, when it knows it.
    virtual bool Accept(const uint8_t* data, size_t size, std::string* text, std::string* error) = 0;
    // Lets the user compose the state's title; 1 when a title came back into the state.
    virtual int Compose(VexaUlState& state) = 0;
    // The state's title as a packed 32-bit picture of the size.
    virtual bool Render(VexaUlState& state, int width, int height, std::vector<uint8_t>& picture) = 0;
};

class VexaUlState {
public:
    std::string applicationName;
    HWND mainFrame = nullptr;
    VexaUlCallback* callback = nullptr;
    int aspectX = 4, aspectY = 3;
    std::string extension = ".vtl";  // with its dot
    std::string extensionText;
    int tvWidth = 720, tvHeight = 480;
    std::string fileName;
    std::vector<uint8_t> privateData;
    std::string text;
    std::string error;
    std::vector<uint8_t> background;  // a packed 24-bit picture, or empty
    std::vector<uint8_t> rendered;    // what Render handed out last
    std::unique_ptr<VexaBackEnd> backEnd;
    bool standIn = true;
    // The thread that runs Compose, while it runs: renders asked from elsewhere meanwhile are
    // refused, because the designer serves one request at a time.
    std::atomic<DWORD> composingThread{0};

    // The file dialogs' filter: "<text> (*<ext>)", "*<ext>", then all files, as NUL-separated pairs
    // ending with two NULs.
    std::string FileFilter() const;
};

std::unique_ptr<VexaBackEnd> MakeStandInBackEnd();
std::unique_ptr<VexaBackEnd> MakeLinkBackEnd();

// Checks a packed picture the caller or the designer hands over: a 40-byte header, the depth,
// a width and height of at most `limit` each, and the pixels within `available` bytes (header
// included). Answers the bytes the picture takes (header and pixels), 0 when it is refused.
size_t PackedPictureSize(const void* picture, size_t available, int bitCount, int limit);
