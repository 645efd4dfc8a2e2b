/*
 * Defines the virtual destructor that lets implementations be deleted through BoneParent.
 */
#include "bone_parent.h"

BoneParent::~BoneParent() = default;
