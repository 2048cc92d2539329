// Reading back what the tests had the message log write.
#pragma once
#include <afx.h>

#include <string>

namespace log_kit {

// The traces of a log file after its three header lines.
inline std::string TracesAfterHeader(const char* path) {
    CFile file(path, CFile::modeRead | CFile::shareDenyNone);
    std::string text(file.GetLength(), '\0');
    file.Read(text.data(), static_cast<UINT>(text.size()));
    size_t pos = 0;
    for (int i = 0; i < 3; i++)
        pos = text.find("\r\n", pos) + 2;
    return text.substr(pos);
}

}  // namespace log_kit
