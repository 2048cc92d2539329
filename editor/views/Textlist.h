// The movie as a text list (dialog template 1121): one row per clip in time order.
#pragma once
#include "views/SnapshotView.h"

class Textlist : public SnapshotView {
public:
    Textlist() = default;
};
