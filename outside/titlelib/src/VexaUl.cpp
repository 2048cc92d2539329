// The library's front: the caller's settings and title, and the choice of back end.
#include <cstring>

#include "VexaUlState.h"

namespace {

// The designer program beside the running program.
std::string DesignerProgram() {
    char path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder(path, n);
    // The backslash is kept in the folder, so "C:\Kavlo\App.exe" gives "C:\Kavlo\TitleVexa.exe". A
    // path without a backslash leaves the bare program name.
    size_t slash = folder.find_last_of('\\');
    folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
    return folder + "TitleVexa.exe";
}

// The setting counts only as a nonzero REG_DWORD. A missing key, a missing value or a value of
// another type, such as the text "1", reads as not asked.
bool StandInAsked() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Velmora Systems\\Kavlo 400\\Title Library", 0, KEY_READ,
                      &key) != ERROR_SUCCESS)
        return false;
    DWORD value = 0, size = sizeof value, type = 0;
    LONG rc = RegQueryValueExA(key, "Stand-in", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS && type == REG_DWORD && value != 0;
}

}  // namespace

// With ".vtl" and no text of the caller's, the first pair is "Titles (*.vtl)" and "*.vtl".
std::string VexaUlState::FileFilter() const {
    std::string pattern = "*" + extension;
    std::string text = (extensionText.empty() ? std::string("Titles") : extensionText) + " (" + pattern + ")";
    std::string filter = text;
    // The NULs are added as single characters, because a C string literal appended whole would end
    // at its first NUL.
    filter += '\0';
    filter += pattern;
    filter += '\0';
    filter += "All Files (*.*)";
    filter += '\0';
    filter += "*.*";
    filter += '\0';
    filter += '\0';
    return filter;
}

size_t PackedPictureSize(const void* picture, size_t available, int bitCount, int limit) {
    if (!picture || available < sizeof(BITMAPINFOHEADER))
        return 0;
    // The header is copied out, so the picture may lie at an address that is not aligned for the
    // structure.
    BITMAPINFOHEADER header;
    std::memcpy(&header, picture, sizeof header);
    if (header.biSize != sizeof(BITMAPINFOHEADER) || header.biPlanes != 1 || header.biBitCount != bitCount ||
        header.biCompression != BI_RGB || header.biWidth <= 0 || header.biWidth > limit || header.biHeight == 0 ||
        header.biHeight < -limit || header.biHeight > limit)
        return 0;
    // A negative height marks a top-down picture; its rows are counted by the absolute value.
    const uint64_t height = header.biHeight < 0 ? -static_cast<int64_t>(header.biHeight) : header.biHeight;
    // Rows are padded to four bytes: 5 pixels of 24 bits take 15 bytes, so the stride is 16. The
    // 64-bit arithmetic keeps the total from wrapping before it is compared with what is
    // available.
    const uint64_t stride = (static_cast<uint64_t>(header.biWidth) * bitCount / 8 + 3) & ~uint64_t(3);
    const uint64_t total = sizeof header + stride * height;
    return total <= available ? static_cast<size_t>(total) : 0;
}

// The back end is chosen once, here. A later change of the setting or of the program folder
// affects only objects made afterwards.
VexaUl::VexaUl(const char* applicationName, HWND mainFrame, VexaUlCallback* callback) : m_state(new VexaUlState) {
    m_state->applicationName = applicationName ? applicationName : "";
    m_state->mainFrame = mainFrame;
    m_state->callback = callback;
    const std::string program = DesignerProgram();
    m_state->standIn = StandInAsked() || GetFileAttributesA(program.c_str()) == INVALID_FILE_ATTRIBUTES;
    m_state->backEnd = m_state->standIn ? MakeStandInBackEnd() : MakeLinkBackEnd();
}

VexaUl::~VexaUl() { delete m_state; }

void VexaUl::SetAspectRatio(int x, int y) {
    m_state->aspectX = x;
    m_state->aspectY = y;
}

// A null or empty extension falls back to ".vtl". The dot belongs to the extension, since
// FileFilter puts only "*" before it.
void VexaUl::SetFileExtension(const char* extension, const char* text) {
    m_state->extension = extension && *extension ? extension : ".vtl";
    m_state->extensionText = text ? text : "";
}

void VexaUl::SetTvSize(int width, int height) {
    m_state->tvWidth = width;
    m_state->tvHeight = height;
}

void VexaUl::SetFilename(const char* name) { m_state->fileName = name ? name : ""; }

// Null data or a size of zero or less clears the title and counts as success. Other bytes are
// stored only after the back end accepts them, so a refusal returns 0 and leaves the old title and
// its text in place.
int VexaUl::SetPrivateData(const void* data, int size) {
    if (!data || size <= 0) {
        m_state->privateData.clear();
        m_state->text.clear();
        return 1;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    std::string text;
    if (!m_state->backEnd->Accept(bytes, static_cast<size_t>(size), &text, &m_state->error))
        return 0;
    m_state->privateData.assign(bytes, bytes + size);
    m_state->text = text;
    return 1;
}

int VexaUl::GetPrivateDataSize() { return static_cast<int>(m_state->privateData.size()); }

// The pointer looks into the state's own buffer and holds only until the title next changes.
const void* VexaUl::GetPrivateData() {
    return m_state->privateData.empty() ? nullptr : m_state->privateData.data();
}

const char* VexaUl::GetTextString() { return m_state->text.c_str(); }

const char* VexaUl::GetErrorString() { return m_state->error.c_str(); }

BITMAPINFOHEADER* VexaUl::Render(int width, int height) {
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) {
        m_state->error = "The picture size is not possible.";
        return nullptr;
    }
    // The composing thread itself may render, which lets a host callback draw the title while
    // Compose is still running.
    const DWORD composer = m_state->composingThread.load();
    if (composer && composer != GetCurrentThreadId()) {
        m_state->error = "The title designer is busy.";
        return nullptr;
    }
    // The back end draws into a local buffer that is swapped in on success, so a failed render
    // leaves the picture handed out before intact. A successful one ends that picture's life.
    std::vector<uint8_t> picture;
    if (!m_state->backEnd->Render(*m_state, width, height, picture))
        return nullptr;
    m_state->rendered.swap(picture);
    return reinterpret_cast<BITMAPINFOHEADER*>(m_state->rendered.data());
}

int VexaUl::SetBackground(BITMAPINFOHEADER* picture) {
    // The old background goes first: null or a refused picture leaves none, and both return 0.
    m_state->background.clear();
    if (!picture)
        return 0;
    // The caller's picture is trusted for its header only; its size follows from that.
    const size_t size = PackedPictureSize(picture, SIZE_MAX, 24, 4096);
    // The byte limit is tighter than the side limit: 2048 by 2048 takes about 12 MiB and passes,
    // 4096 by 4096 would take 48 MiB and is refused.
    if (!size || size > (16u << 20)) {
        m_state->error = "The background picture is not a 24-bit picture.";
        return 0;
    }
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(picture);
    m_state->background.assign(bytes, bytes + size);
    return 1;
}

int VexaUl::Compose() {
    DWORD expected = 0;
    // The exchange succeeds only from 0, so a second Compose is refused even on the thread that is
    // already composing.
    if (!m_state->composingThread.compare_exchange_strong(expected, GetCurrentThreadId())) {
        m_state->error = "A title is being composed already.";
        return 0;
    }
    // Cleared so that a cancelled edit can return 0 with an empty error, apart from a failure that
    // has a message.
    m_state->error.clear();
    int result = m_state->backEnd->Compose(*m_state);
    m_state->composingThread = 0;
    return result;
}

BOOL VexaUl::UsesStandIn() const { return m_state->standIn; }
