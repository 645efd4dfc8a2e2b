/*
 * Looks the current tool up by name in one ordered list and answers its place plus one, 0 when
 * absent; the bone test accepts places 1 to 3.
 */
#include "tool_drawing.h"

#include <iterator>

#include "vorndoc.h"

namespace {

// The bone tools first: BoneToolCurrent reads the start of the list.
constexpr const char* kToolsLayersDrawFor[]
    = { "QV_ManipulateBones", "QV_OffsetBone", "QV_BoneStrength", "QV_BindLayer", "QV_SelectShape" };
// Has to match the run of bone tools at the list's head.
constexpr int32_t kBoneTools = 3;

} // namespace

bool BoneToolCurrent(const VornDoc* doc)
{
    const int32_t tool = ToolLayersDrawFor(doc);
    return tool >= 1 && tool <= kBoneTools;
}

int32_t ToolLayersDrawFor(const VornDoc* doc)
{
    if (!doc)
        return 0;
    for (int32_t i = 0; i < int32_t(std::size(kToolsLayersDrawFor)); i++) {
        if (doc->fCurrentTool == kToolsLayersDrawFor[i])
            return i + 1;
    }
    return 0;
}
