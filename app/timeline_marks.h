#pragma once

#include <climits>
#include <cstdint>

// The play range and the onion-skin frames: set in the timeline, read by playback and the
// canvas. One set for the program, on the interface thread.

// -1 when not set.
extern int32_t PlayRangeStart;
extern int32_t PlayRangeEnd;

constexpr int32_t kOnionSkinCount = 8;
// A slot that is off: further back than any document's frames reach (kMaxDocumentFrame), since
// a range may start far before 0.
constexpr int32_t kOnionSkinOff = INT32_MIN;
extern int32_t OnionSkinFrames[kOnionSkinCount];

void ClearPlayRange();
void ClearOnionSkinFrames();
// Whether a slot's frame is one the document holds, whose frames reach back to `earliest`
// (VornDoc::EarliestFrame): the canvas draws it and the ruler marks it.
bool OnionSkinShown(int32_t marked, int32_t earliest);
// Takes the frame's marker away when it has one, else gives it the first free slot; false
// (nothing changed) when all eight are taken by other frames or the document does not reach the
// frame (it lies before `earliest`).
bool ToggleOnionSkinFrame(int32_t frame, int32_t earliest);
bool IsOnionSkinFrame(int32_t frame);
