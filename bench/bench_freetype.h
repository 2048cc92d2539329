// The font file of a face as the platform holds it, opened in FreeType without scaling: the
// benchmarks' reference for the title designer's faces and letters.
#pragma once
#include <ft2build.h>
#include FT_FREETYPE_H

#include <windows.h>

#include <vector>

class FreeTypeFace {
public:
    explicit FreeTypeFace(const char* name, int weight = FW_NORMAL) {
        HDC dc = CreateCompatibleDC(nullptr);
        HFONT font = CreateFontA(-2048, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, name);
        HGDIOBJ old = SelectObject(dc, font);
        DWORD size = GetFontData(dc, 0, 0, nullptr, 0);
        if (size != GDI_ERROR && size > 0) {
            bytes_.resize(size);
            GetFontData(dc, 0, 0, bytes_.data(), size);
        }
        SelectObject(dc, old);
        DeleteObject(font);
        DeleteDC(dc);
        FT_Init_FreeType(&library_);
        if (!bytes_.empty())
            FT_New_Memory_Face(library_, bytes_.data(), static_cast<FT_Long>(bytes_.size()), 0, &face_);
    }
    ~FreeTypeFace() {
        if (face_)
            FT_Done_Face(face_);
        FT_Done_FreeType(library_);
    }
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;
    FT_Face face() const { return face_; }

private:
    std::vector<FT_Byte> bytes_;
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};
