// Where the deck panels' parts go: the screen layout places them in the host's terms, so a panel
// covers the bounds of its places and puts its controls relative to their top left.
#pragma once
#include <afxwin.h>

#include <initializer_list>

#include "model/Dib.h"

// The bounds of a panel's areas and of its buttons, whose places are their top left corners and
// whose size is that of their pictures (all the deck buttons' pictures are of one size).
inline CRect DeckPanelBounds(std::initializer_list<const RECT*> areas, std::initializer_list<const RECT*> buttons) {
    CRect bounds(0, 0, 0, 0);
    for (const RECT* r : areas)
        bounds.UnionRect(bounds, r);
    Dib up;
    const BOOL loaded = up.LoadResource("DECK_STOP_U");
    const int width = loaded ? up.Width() : 0, height = loaded ? up.Height() : 0;
    for (const RECT* r : buttons)
        bounds.UnionRect(bounds, CRect(r->left, r->top, r->left + width, r->top + height));
    return bounds;
}
