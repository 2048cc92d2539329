#include "imaging/RGBA.h"

#include <algorithm>

const RGBA rgba_clear{0, 0, 0, 0};
const RGBA rgba_black{0, 0, 0, 255};
const RGBA rgba_white{255, 255, 255, 255};
const RGBA rgba_red_75{0, 0, 191, 255};
const RGBA rgba_green_75{0, 191, 0, 255};
const RGBA rgba_blue_75{191, 0, 0, 255};
const RGBA rgba_yellow_75{0, 191, 191, 255};
const RGBA rgba_cyan_75{191, 191, 0, 255};
const RGBA rgba_magenta_75{191, 0, 191, 255};

void RGBA::Premultiply() {
    if (alpha == 0) {
        *this = rgba_clear;
        return;
    }
    if (alpha == 255)
        return;
    blue = static_cast<uint8_t>((blue * alpha) >> 8);
    green = static_cast<uint8_t>((green * alpha) >> 8);
    red = static_cast<uint8_t>((red * alpha) >> 8);
}

void RGBA::Unpremultiply() {
    if (alpha == 0 || alpha == 255)
        return;
    auto un = [this](uint8_t c) { return static_cast<uint8_t>((c * 255 + alpha / 2) / alpha); };
    blue = un(blue);
    green = un(green);
    red = un(red);
}

void RGBA::ClampToAlpha() {
    if (alpha == 0) {
        *this = rgba_clear;
        return;
    }
    blue = std::min(blue, alpha);
    green = std::min(green, alpha);
    red = std::min(red, alpha);
}

int RGBA::IsValidPremultiplied() const {
    return alpha == 255 || Value() == 0 || (blue <= alpha && green <= alpha && red <= alpha);
}
