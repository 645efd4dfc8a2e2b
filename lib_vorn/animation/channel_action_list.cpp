/*
 * Keeps a growable array of action pointers in insertion order, doubling its storage when full and
 * closing the gap on removal.
 */
#include "channel_action_list.h"

#include <algorithm>

ChannelActionList::~ChannelActionList()
{
    // Frees the array alone; the actions it points to are not deleted here.
    delete[] fItems;
}

void ChannelActionList::Append(AnimChannel* action)
{
    if (fCount == fCapacity) {
        // Capacity runs 4, 8, 16 and so on.
        const int32_t capacity = fCapacity > 0 ? 2 * fCapacity : 4;
        AnimChannel** items = new AnimChannel*[capacity];
        std::copy(fItems, fItems + fCount, items);
        delete[] fItems;
        fItems = items;
        fCapacity = capacity;
    }
    fItems[fCount++] = action;
}

void ChannelActionList::Remove(AnimChannel* action)
{
    AnimChannel** end = fItems + fCount;
    AnimChannel** found = std::find(fItems, end, action);
    if (found == end)
        return;
    std::copy(found + 1, end, found);
    fCount--;
}
