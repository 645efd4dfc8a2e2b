/*
 * Holds the play range and eight onion-skin slots as plain globals, and clears, tests and toggles
 * them. An off slot holds kOnionSkinOff, so that value is never accepted as a frame.
 */
#include "timeline_marks.h"

int32_t PlayRangeStart = -1;
int32_t PlayRangeEnd = -1;
int32_t OnionSkinFrames[kOnionSkinCount] = { kOnionSkinOff, kOnionSkinOff, kOnionSkinOff, kOnionSkinOff,
    kOnionSkinOff, kOnionSkinOff, kOnionSkinOff, kOnionSkinOff };

void ClearPlayRange()
{
    PlayRangeStart = -1;
    PlayRangeEnd = -1;
}

void ClearOnionSkinFrames()
{
    for (int32_t& frame : OnionSkinFrames)
        frame = kOnionSkinOff;
}

bool OnionSkinShown(int32_t marked, int32_t earliest)
{
    return marked != kOnionSkinOff && marked >= earliest;
}

bool IsOnionSkinFrame(int32_t frame)
{
    if (frame == kOnionSkinOff)
        return false;
    for (int32_t marked : OnionSkinFrames) {
        if (marked == frame)
            return true;
    }
    return false;
}

bool ToggleOnionSkinFrame(int32_t frame, int32_t earliest)
{
    if (!OnionSkinShown(frame, earliest))
        return false;
    // All slots are searched for the frame before a free one is taken. Otherwise a frame marked in
    // slot 5 could get a second marker in an emptied slot 0.
    for (int32_t& marked : OnionSkinFrames) {
        if (marked == frame) {
            marked = kOnionSkinOff;
            return true;
        }
    }
    for (int32_t& marked : OnionSkinFrames) {
        if (marked == kOnionSkinOff) {
            marked = frame;
            return true;
        }
    }
    return false;
}
