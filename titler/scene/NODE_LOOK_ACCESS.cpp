/*
 * Owns the look table as a function-local static, built on the first call, so it exists for
 * whichever registering class asks first; the helpers test look and entry before calling through
 * it.
 */
#include "scene/NODE_LOOK_ACCESS.h"

NODE_LOOK_ACCESS& GetNodeLookAccess() {
    static NODE_LOOK_ACCESS access;
    return access;
}

int look_detail_count(const KOBJ* look) {
    const NODE_LOOK_ACCESS& a = GetNodeLookAccess();
    return look && a.GetDetailCount ? a.GetDetailCount(look) : 0;
}

KOBJ* look_detail(const KOBJ* look, int index) {
    const NODE_LOOK_ACCESS& a = GetNodeLookAccess();
    return look && a.GetDetail ? a.GetDetail(look, index) : nullptr;
}

uint32_t look_flags(const KOBJ* look) {
    const NODE_LOOK_ACCESS& a = GetNodeLookAccess();
    return look && a.GetFlags ? a.GetFlags(look) : 0;
}
