// The stored inputs of the fuzz targets (fuzz/corpus/<target>/), which the tests run through the
// same readers: hostile files found once stay found.
#pragma once
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <afx.h>

namespace corpus_kit {

inline std::filesystem::path Folder(const char* target) {
    return std::filesystem::path(__FILE__).parent_path() / "../../../fuzz/corpus" / target;
}

// One named input of a target.
inline std::filesystem::path Input(const char* target, const char* name) { return Folder(target) / name; }

inline std::vector<std::filesystem::path> Inputs(const char* target) {
    const std::filesystem::path folder = Folder(target);
    std::vector<std::filesystem::path> out;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file())
            out.push_back(entry.path());
    std::sort(out.begin(), out.end());
    return out;
}

inline std::vector<BYTE> Bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the bytes to a file of the machine root.
inline void Place(const char* windowsPath, const std::vector<BYTE>& bytes) {
    CFile out(windowsPath, CFile::modeCreate | CFile::modeWrite);
    if (!bytes.empty())
        out.Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

}  // namespace corpus_kit
