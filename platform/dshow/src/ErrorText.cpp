// Texts of the media graph's results, for AMGetErrorText.
#include <cstdio>
#include <cstring>

#include "vfwmsgs.h"
#include "windows.h"

namespace {
// One row of the lookup table. The text is a string literal, so a pointer to it stays valid for
// the whole run and needs no freeing.
struct Text {
    HRESULT hr;
    const char* text;
};
// Success and failure codes share the table. Find takes the first match, so a second row for the
// same code would never be reached. The order of rows carries no other meaning, and codes without
// a row get the numeric fallback.
const Text kTexts[] = {
    {VFW_S_NO_MORE_ITEMS, "The end of the list has been reached."},
    {VFW_E_INVALIDMEDIATYPE, "An invalid media type was specified."},
    {VFW_E_INVALIDSUBTYPE, "An invalid media subtype was specified."},
    {VFW_E_NEED_OWNER, "This object can only be created as an aggregated object."},
    {VFW_E_ENUM_OUT_OF_SYNC, "The state of the enumerated object has changed and is now inconsistent with the state of the enumerator."},
    {VFW_E_ALREADY_CONNECTED, "At least one of the pins involved in the operation is already connected."},
    {VFW_E_FILTER_ACTIVE, "This operation cannot be performed because the filter is active."},
    {VFW_E_NO_TYPES, "One of the specified pins supports no media types."},
    {VFW_E_NO_ACCEPTABLE_TYPES, "There is no common media type between these pins."},
    {VFW_E_INVALID_DIRECTION, "Two pins of the same direction cannot be connected together."},
    {VFW_E_NOT_CONNECTED, "The operation cannot be performed because the pins are not connected."},
    {VFW_E_NO_ALLOCATOR, "No sample buffer allocator is available."},
    {VFW_E_RUNTIME_ERROR, "A run-time error occurred."},
    {VFW_E_BUFFER_NOTSET, "No buffer space has been set."},
    {VFW_E_BUFFER_OVERFLOW, "The buffer is not big enough."},
    {VFW_E_BADALIGN, "An invalid alignment was specified."},
    {VFW_E_ALREADY_COMMITTED, "Cannot change allocated memory while the filter is active."},
    {VFW_E_BUFFERS_OUTSTANDING, "One or more buffers are still active."},
    {VFW_E_NOT_COMMITTED, "Cannot allocate a sample when the allocator is not active."},
    {VFW_E_SIZENOTSET, "Cannot allocate memory because no size has been set."},
    {VFW_E_NO_CLOCK, "Cannot lock for synchronization because no clock has been defined."},
    {VFW_E_NO_SINK, "Quality messages could not be sent because no quality sink has been defined."},
    {VFW_E_NO_INTERFACE, "A required interface has not been implemented."},
    {VFW_E_NOT_FOUND, "An object or name was not found."},
    {VFW_E_CANNOT_CONNECT, "No combination of intermediate filters could be found to make the connection."},
    {VFW_E_CANNOT_RENDER, "No combination of filters could be found to render the stream."},
    {VFW_E_CHANGING_FORMAT, "Could not change formats dynamically."},
    {VFW_E_STATE_CHANGED, "The state changed while waiting to process the sample."},
    {VFW_E_NOT_STOPPED, "The operation could not be performed because the filter graph is not stopped."},
    {VFW_E_NOT_PAUSED, "The operation could not be performed because the filter graph is not paused."},
    {VFW_E_NOT_RUNNING, "The operation could not be performed because the filter graph is not running."},
    {VFW_E_WRONG_STATE, "The operation could not be performed because the filter is in the wrong state."},
    {VFW_E_START_TIME_AFTER_END, "The sample start time is after the sample end time."},
    {VFW_E_TYPE_NOT_ACCEPTED, "The specified media type is not accepted."},
    {VFW_E_SAMPLE_REJECTED, "The sample was rejected."},
    {VFW_E_SAMPLE_REJECTED_EOS, "The sample was rejected because the end of the stream was reached."},
    {VFW_E_DUPLICATE_NAME, "An attempt was made to add a filter with a duplicate name."},
    {VFW_S_DUPLICATE_NAME, "The filter was added with a modified name."},
    {VFW_E_TIMEOUT, "A time-out has expired."},
    {VFW_E_INVALID_FILE_FORMAT, "The file format is invalid."},
    {VFW_E_CIRCULAR_GRAPH, "The filter graph is circular."},
    {VFW_E_TIME_ALREADY_PASSED, "The time has already passed."},
    {VFW_E_ALREADY_CANCELLED, "The advise has already been cancelled."},
    {VFW_S_STATE_INTERMEDIATE, "The state transition has not completed."},
    {VFW_E_UNKNOWN_FILE_TYPE, "The media type of this file is not recognized."},
    {VFW_E_CANNOT_LOAD_SOURCE_FILTER, "The source filter for this file could not be loaded."},
    {VFW_S_PARTIAL_RENDER, "Some of the streams in this movie are in an unsupported format."},
    {VFW_E_FILE_TOO_SHORT, "A file appeared to be incomplete."},
    {VFW_E_INVALID_MEDIA_TYPE, "The specified media type is invalid."},
    {VFW_E_SAMPLE_TIME_NOT_SET, "No time stamp has been set for this sample."},
    {VFW_E_NOT_IN_GRAPH, "The operation cannot be performed because the filter is not in the graph."},
    {VFW_E_NO_TRANSPORT, "The pins cannot connect because they do not support the same transport."},
    {VFW_E_NO_AUDIO_HARDWARE, "The audio device is missing or in use."},
    {E_FAIL, "Unspecified error."},
    {E_POINTER, "Invalid pointer."},
    {E_OUTOFMEMORY, "Not enough memory."},
    {E_INVALIDARG, "The parameter is incorrect."},
    {E_NOTIMPL, "Not implemented."},
    {E_NOINTERFACE, "No such interface supported."},
    {E_UNEXPECTED, "Catastrophic failure."},
    {S_OK, "The operation completed successfully."},
};

// Matches the whole 32-bit value, not just the code part, so a success and a failure code with the
// same low bits stay distinct.
const char* Find(HRESULT hr) {
    for (const Text& t : kTexts)
        if (t.hr == hr)
            return t.text;
    // Null tells AMGetErrorTextA to compose a text from the number instead.
    return nullptr;
}
}  // namespace

// Copies as much of the text as fits, always terminated, and returns the number of characters
// without the terminator. A cut text is not reported as an error.
DWORD WINAPI AMGetErrorTextA(HRESULT hr, LPSTR buffer, DWORD maxLen) {
    // Zero room is refused here because maxLen - 1 below would wrap to a huge length.
    if (!buffer || maxLen == 0)
        return 0;
    // Has to live as long as text may point at it, hence its place outside the if. The composed
    // message takes 25 characters and a terminator, well within 64.
    char fallback[64];
    const char* text = Find(hr);
    if (!text) {
        // The cast gives %X the unsigned value it expects; 0x8000ABCD comes out as "Unknown error
        // 0x8000ABCD."
        std::snprintf(fallback, sizeof fallback, "Unknown error 0x%08X.", unsigned(hr));
        text = fallback;
    }
    size_t n = std::strlen(text);
    // One place is kept for the terminator. "Invalid pointer." has 16 characters: with maxLen 17
    // it fits whole, with maxLen 8 n becomes 7 and the caller gets "Invalid".
    if (n >= maxLen)
        n = maxLen - 1;
    std::memcpy(buffer, text, n);
    // memcpy took only the n characters, so the terminator is written separately; n is at most
    // maxLen - 1, which keeps this index inside the buffer.
    buffer[n] = 0;
    return DWORD(n);
}

// Goes through the narrow version and widens the result, so both give the same text and the same
// count for the same room.
DWORD WINAPI AMGetErrorTextW(HRESULT hr, LPWSTR buffer, DWORD maxLen) {
    if (!buffer || maxLen == 0)
        return 0;
    char narrow[MAX_ERROR_TEXT_LEN];
    // The smaller of the two sizes bounds the narrow text, so it fits both the local array and the
    // caller's buffer. A larger maxLen gains nothing beyond MAX_ERROR_TEXT_LEN - 1 characters.
    DWORD n = AMGetErrorTextA(hr, narrow, maxLen < MAX_ERROR_TEXT_LEN ? maxLen : MAX_ERROR_TEXT_LEN);
    // Running up to and including n copies the terminator too. The cast through unsigned char
    // keeps a byte above 127 from being sign-extended where char is signed: 0xE9 would otherwise
    // become 0xFFE9.
    for (DWORD i = 0; i <= n; ++i)
        buffer[i] = WCHAR(static_cast<unsigned char>(narrow[i]));
    return n;
}
