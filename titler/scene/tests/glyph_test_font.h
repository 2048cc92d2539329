// A stand-in for a letter's font in the glyph-code and letter-walk tests.
#pragma once
#include <map>
#include <set>
#include <utility>

#include "imaging/TFORM.h"
#include "scene/GlyphCodes.h"

// A font whose face has every character but those taken out, maps characters to themselves and
// measures every glyph 0.5 em unless told otherwise.
class GlyphTestFont : public GLYPH_FONT {
public:
    bool HasCharacter(unsigned code) override { return !missing.count(code); }
    unsigned MapToGlyph(unsigned code) override {
        return code == NO_GLYPH_CODE || unmapped.count(code) ? NO_GLYPH_CODE : code;
    }
    bool SmallCaps() override { return smallCaps; }
    int Orientation() override { return orientation; }
    int Spacing() override { return spacing; }
    double Kerning() override { return kerning; }
    double Leading() override { return leading; }
    double CharWidth(unsigned code, int) override {
        auto it = widths.find(code);
        return it == widths.end() ? 0.5 : it->second;
    }
    double PairKerning(unsigned first, unsigned second) override {
        auto it = pairs.find({first, second});
        return it == pairs.end() ? 0 : it->second;
    }
    double FigureWidth() override { return 0.6; }
    double LineHeight() override { return 1.2; }
    const XFORM_DATA& Transform() override { return transform; }

    std::set<unsigned> missing;
    std::set<unsigned> unmapped;
    std::map<unsigned, double> widths;
    std::map<std::pair<unsigned, unsigned>, double> pairs;
    bool smallCaps = false;
    int orientation = 1;
    int spacing = 0;
    double kerning = 0;
    double leading = 0;
    XFORM_DATA transform;
};
