// The one bound on how deep layers nest, as every door that puts a layer somewhere asks it, and
// as the save holds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "../support/nested_groups.h"
#include "grouplayer.h"
#include "layer_nesting.h"
#include "layer_test_support.h"
#include "meshlayer.h"
#include "vorndoc.h"

// A layer filling some levels put into a group standing at some level: the doors' answer and the
// save's agree, at the bound and on either side of it.
TEST(LayerNesting, TheDoorsAnswerAsTheSaveDoes)
{
    struct Case {
        int32_t destinationLevel; // 0: the document's own list
        int32_t layerLevels; // 0: a vector layer (one level)
        bool nests;
    };
    const Case cases[] = { { 0, 256, true }, { 0, 257, false }, { 1, 255, true }, { 1, 256, false },
        { 255, 0, true }, { 256, 0, false }, { 255, 1, true }, { 255, 2, false }, { 100, 156, true },
        { 100, 157, false }, { 0, 600, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.destinationLevel) + " + " + std::to_string(c.layerLevels));
        VornDoc doc;
        GroupLayer* destination = nullptr;
        if (c.destinationLevel > 0) {
            GroupLayer* chain = GroupChain(c.destinationLevel, "D");
            doc.AddLayer(chain);
            destination = Innermost(chain);
            ASSERT_EQ(LayerLevel(destination), c.destinationLevel);
        }
        VornLayer* layer = c.layerLevels > 0 ? static_cast<VornLayer*>(GroupChain(c.layerLevels, "L")) : new MeshLayer;
        EXPECT_EQ(LevelsFilled(layer), std::min(std::max(c.layerLevels, 1), kMaxLayerNesting + 1));
        EXPECT_EQ(NestsWithin(layer, destination), c.nests);
        if (destination)
            destination->AddLayer(layer);
        else
            doc.AddLayer(layer);
        ScratchFile file;
        doc.SetPath(file.Path());
        QV_String reason;
        EXPECT_EQ(doc.Save(nullptr, &reason) == 0, c.nests) << reason.CString();
    }
}
