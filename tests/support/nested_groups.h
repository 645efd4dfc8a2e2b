#pragma once

#include <cstdint>

#include "grouplayer.h"

// A closed group named name that fills levels levels: each group holds the next, the innermost
// holds nothing.
inline GroupLayer* GroupChain(int32_t levels, const char* name)
{
    auto* outer = new GroupLayer;
    outer->SetName(name);
    GroupLayer* inner = outer;
    for (int32_t level = 2; level <= levels; level++) {
        auto* next = new GroupLayer;
        inner->AddLayer(next);
        inner = next;
    }
    return outer;
}

// The innermost group of a chain.
inline GroupLayer* Innermost(GroupLayer* group)
{
    while (group->CountLayers() > 0 && group->Layer(0)->IsGroupType())
        group = static_cast<GroupLayer*>(group->Layer(0));
    return group;
}
