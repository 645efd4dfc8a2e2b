#pragma once

class VornLayer;

// Channels made while an action is edited (the points of a shape drawn meanwhile, new bones,
// new sub-layers) join that action, so that their keys are the action's as well.
void FollowCurrentPose(VornLayer& layer);
