#pragma once

#include <cstdint>

class AnimChannel;

// The actions of a channel, in creation order; the channel owns them. Few channels have any,
// and a large document holds hundreds of thousands of channels: an empty list keeps no memory
// of its own. Readers walk fCount and fItems.
class ChannelActionList {
public:
    ChannelActionList() = default;
    ~ChannelActionList();
    ChannelActionList(const ChannelActionList&) = delete;
    ChannelActionList& operator=(const ChannelActionList&) = delete;

    void Append(AnimChannel* action);
    // Removes the entry, keeping the order of the rest; an action not listed changes nothing.
    void Remove(AnimChannel* action);

    int32_t fCount = 0;
    int32_t fCapacity = 0;
    // Null while nothing was ever appended.
    AnimChannel** fItems = nullptr;
};
