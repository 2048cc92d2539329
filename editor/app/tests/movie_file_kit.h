// The movie made into a file, against what the user made it of: the file's pictures read through
// ffmpeg, the captured scenes' pictures through the program's own reader (their codec is the
// program's own), each known by the code of the tape frame it carries, and a still's picture at
// the file's size.
#pragma once
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "devices/FrameCode.h"
#include "content/GraphicAsset.h"
#include "kavlo/TempRoot.h"
#include "media/VfwFile.h"
#include "model/Asset.h"
#include "model/Clip.h"
#include "model/ClipList.h"
#include "model/Dib.h"
#include "model/Timecode.h"

namespace movie_file_kit {

// An RGB picture, its rows top first.
struct Rgb {
    int width = 0, height = 0;
    std::string bytes;
    const uint8_t* At(int x, int y) const {
        return reinterpret_cast<const uint8_t*>(bytes.data()) + (static_cast<size_t>(y) * width + x) * 3;
    }
};

// A picture of 24 or 32 bits (blue, green, red) as RGB.
inline Rgb FromDib(const Dib& dib) {
    Rgb picture;
    picture.width = dib.Width();
    picture.height = dib.Height();
    picture.bytes.resize(static_cast<size_t>(picture.width) * picture.height * 3);
    if (dib.BitCount() < 24)
        return Rgb();
    for (int y = 0; y < picture.height; y++)
        for (int x = 0; x < picture.width; x++) {
            const BYTE* p = dib.PixelAddress(x, y);
            char* out = &picture.bytes[(static_cast<size_t>(y) * picture.width + x) * 3];
            out[0] = static_cast<char>(p[2]);
            out[1] = static_cast<char>(p[1]);
            out[2] = static_cast<char>(p[0]);
        }
    return picture;
}

// The picture at another size, each pixel the mean of those it covers (the nearest one where it
// grows).
inline Rgb Scaled(const Rgb& from, int width, int height) {
    if (from.width == width && from.height == height)
        return from;
    Rgb picture;
    picture.width = width;
    picture.height = height;
    picture.bytes.resize(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const int x0 = x * from.width / width, y0 = y * from.height / height;
            const int x1 = std::max(x0 + 1, (x + 1) * from.width / width);
            const int y1 = std::max(y0 + 1, (y + 1) * from.height / height);
            for (int c = 0; c < 3; c++) {
                int sum = 0;
                for (int v = y0; v < y1; v++)
                    for (int u = x0; u < x1; u++)
                        sum += from.At(u, v)[c];
                picture.bytes[(static_cast<size_t>(y) * width + x) * 3 + c] =
                    static_cast<char>(sum / ((y1 - y0) * (x1 - x0)));
            }
        }
    return picture;
}

// The mean difference of two pictures' colours; INT_MAX when their sizes differ.
inline int MeanDifference(const Rgb& a, const Rgb& b) {
    if (!a.width || a.width != b.width || a.height != b.height)
        return INT_MAX;
    long long sum = 0;
    for (size_t i = 0; i < a.bytes.size(); i++)
        sum += std::abs(int(uint8_t(a.bytes[i])) - int(uint8_t(b.bytes[i])));
    return static_cast<int>(sum / static_cast<long long>(a.bytes.size()));
}

// The tape frame whose code the picture carries; nothing on a picture without one.
inline std::optional<devices::FrameCode> CodeOf(const Rgb& picture) {
    if (!picture.width)
        return std::nullopt;
    return devices::ReadFrameCode(picture.At(0, devices::FrameCodeLine(picture.height)) + 1, picture.width, 3);
}

// Every picture of a file, read through ffmpeg, and how long each lasts.
struct Pictures {
    int width = 0, height = 0, count = 0;
    double msPerPicture = 0;
    std::string bytes;
    Rgb At(int i) const {
        Rgb picture;
        picture.width = width;
        picture.height = height;
        const size_t size = static_cast<size_t>(width) * height * 3;
        picture.bytes = bytes.substr(static_cast<size_t>(i) * size, size);
        return picture;
    }
};

inline Pictures ReadPictures(const std::string& path) {
    Pictures pictures;
    int num = 0, den = 0;
    const std::string stream = kavlo::test::CommandOutput(
        "ffprobe -v error -select_streams v -show_entries stream=width,height,r_frame_rate -of csv=p=0 '" + path +
        "' 2>&1");
    if (std::sscanf(stream.c_str(), "%d,%d,%d/%d", &pictures.width, &pictures.height, &num, &den) != 4 ||
        pictures.width <= 0 || pictures.height <= 0 || num <= 0 || den <= 0)
        return Pictures();
    pictures.msPerPicture = 1000.0 * den / num;
    pictures.bytes = kavlo::test::CommandOutput("ffmpeg -v error -i '" + path +
                                                "' -map 0:v -f rawvideo -pix_fmt rgb24 - 2>/dev/null");
    pictures.count = static_cast<int>(pictures.bytes.size() / (static_cast<size_t>(pictures.width) * pictures.height * 3));
    return pictures;
}

// The pictures of a captured file, decoded by the program's own reader, by the tape frame whose
// code each carries.
inline std::map<int, Rgb> CapturedPictures(const CString& path) {
    std::map<int, Rgb> out;
    VfwFile file;
    if (!file.Open(path, 0, 0))
        return out;
    for (int frame = 0; frame < file.GetLength(); frame++)
        if (RefPtr<Dib> dib = file.GetFrame(frame, nullptr)) {
            Rgb picture = FromDib(*dib);
            if (const std::optional<devices::FrameCode> code = CodeOf(picture))
                out[code->frame] = std::move(picture);
        }
    return out;
}

// A picture with an overlay keyed over what lies under it, against the overlay's picture and
// alpha (8 bits) at the picture's size mixed over `under`. Where the overlay is clear, the mean
// difference of the colours within `tolerance`; where it is all but opaque (its edges left out,
// which the overlay's own scaling draws a little differently), each colour within `inkTolerance`
// for all but one in a hundred pixels. What differs; empty when both hold.
inline std::string CompareOverlaid(const Rgb& with, const Rgb& under, const Dib& overlay, const Dib& alpha,
                                   int tolerance, int inkTolerance = 48) {
    if (with.width != under.width || with.height != under.height || overlay.Width() != with.width ||
        overlay.Height() != with.height || alpha.Width() != with.width || alpha.Height() != with.height ||
        overlay.BitCount() < 24 || alpha.BitCount() != 8)
        return "the overlay's picture or alpha is not at the picture's size";
    long long clearSum = 0, clearCount = 0;
    int ink = 0, wrongInk = 0;
    for (int y = 0; y < with.height; y++)
        for (int x = 0; x < with.width; x++) {
            const int a = alpha.PixelAddress(x, y)[0];
            const BYTE* o = overlay.PixelAddress(x, y);
            int worst = 0;
            for (int c = 0; c < 3; c++) {
                const int difference = std::abs(with.At(x, y)[c] - (o[2 - c] * a + under.At(x, y)[c] * (255 - a) + 127) / 255);
                worst = std::max(worst, difference);
                if (a == 0) {
                    clearSum += difference;
                    clearCount++;
                }
            }
            if (a >= 192) {
                ink++;
                wrongInk += worst > inkTolerance;
            }
        }
    if (!ink)
        return "the overlay has no ink at the picture's size";
    std::string out;
    if (wrongInk * 100 > ink)
        out += std::to_string(wrongInk) + " of its " + std::to_string(ink) + " pixels of ink differ; ";
    if (clearCount && clearSum / clearCount > tolerance)
        out += "around it the colours differ by " + std::to_string(clearSum / clearCount) + "; ";
    return out;
}

// Each picture of the file whose moment lies in a scene or a still of the pictures' track, two
// frames clear of the clip's ends, of transitions and of the ends of the clips of the title track,
// against its source: a scene's the captured picture of the tape frame whose code it carries, that
// frame at most `slack` from the one due at the picture's start (a picture spans two frames of the
// movie, and a scene captured at half the rate has a picture for every other frame of the tape); a still's the still at the file's size; under a
// title, that with the title's picture keyed over it by its alpha. A file that stores its pictures
// whole holds the decoded sources' own, mixed, so the colours may differ on the mean by no more
// than a rounding's `tolerance`. What differs, a line each; empty when all match.
inline std::string ComparePictures(const Pictures& file, const ClipList& movie, const std::map<int, Rgb>& captured,
                                   int tolerance = 2, int slack = 3) {
    if (!file.count)
        return "no pictures in the file\n";
    const ClipPtrList& clips = movie.GetClips();
    const double aspect = double(file.height) * 4 / (double(file.width) * 3);
    // Stills and titles at the file's size, and the titles' alpha.
    std::map<const Clip*, RefPtr<Dib>> pictures, alphas;
    auto pictureOf = [&](const Clip* clip) -> const Dib* {
        auto it = pictures.find(clip);
        if (it == pictures.end())
            it = pictures.emplace(clip, clip->GetAsset()->GetPicture(file.width, file.height, aspect)).first;
        return it->second;
    };
    std::string out;
    for (int i = 0; i < file.count; i++) {
        const int at = static_cast<int>(i * file.msPerPicture * Timecode::GetFramesPerSecond() / 1000);
        const Clip* clip = nullptr;
        const Clip* title = nullptr;
        bool clear = true;
        for (POSITION pos = clips.GetHeadPosition(); pos;) {
            const Clip* c = clips.GetNext(pos);
            const int start = c->GetStart().GetValue(), end = c->GetEnd().GetValue();
            const bool picture = c->GetAssetType() == Asset::typeScene || c->GetAssetType() == Asset::typeGraphic;
            const bool inside = at >= start + 2 && at < end - 2;
            if (c->GetTrack() == 0 && picture && inside)
                clip = c;
            else if (c->GetTrack() == 1 && c->GetGraphicAsset() && inside)
                title = c;
            else if ((c->GetTrack() == 0 && c->GetTransition()) || (c->GetTrack() == 1 && picture))
                clear = clear && (at < start - 2 || at >= end + 2);
        }
        if (!clip || !clear)
            continue;
        const Rgb picture = file.At(i);
        const std::string where = "picture " + std::to_string(i) + " (movie frame " + std::to_string(at) + "): ";
        Rgb source;
        std::string what;
        if (clip->GetScene()) {
            const int due = clip->GetTapePosition().GetValue() + at - clip->GetStart().GetValue();
            const std::optional<devices::FrameCode> code = CodeOf(picture);
            if (!code || std::abs(code->frame - due) > slack) {
                out += where + "not tape frame " + std::to_string(due) +
                       (code ? " but " + std::to_string(code->frame) : std::string(" nor any")) + "\n";
                continue;
            }
            auto it = captured.find(code->frame);
            if (it == captured.end()) {
                out += where + "tape frame " + std::to_string(code->frame) + " was not captured\n";
                continue;
            }
            source = Scaled(it->second, picture.width, picture.height);
            what = "captured tape frame " + std::to_string(code->frame);
        } else if (const Dib* still = pictureOf(clip)) {
            source = FromDib(*still);
            what = "the still";
        }
        if (title) {
            auto it = alphas.find(title);
            if (it == alphas.end())
                it = alphas.emplace(title, title->GetGraphicAsset()->GetAlpha(file.width, file.height, aspect)).first;
            const Dib* overlay = pictureOf(title);
            const std::string fault = overlay && it->second
                                          ? CompareOverlaid(picture, source, *overlay, *it->second, tolerance)
                                          : std::string("no title picture");
            if (!fault.empty())
                out += where + "the title over " + what + ": " + fault + "\n";
            continue;
        }
        const int difference = MeanDifference(picture, source);
        if (difference > tolerance)
            out += where + "differs from " + what + " by " +
                   (difference == INT_MAX ? std::string("its size") : std::to_string(difference)) + "\n";
    }
    return out;
}

}  // namespace movie_file_kit
