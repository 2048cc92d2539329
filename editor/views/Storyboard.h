// The movie as a storyboard (dialog template 823): one cell per scene with transition slots.
#pragma once
#include "views/SnapshotView.h"

class Storyboard : public SnapshotView {
public:
    Storyboard() = default;
};
