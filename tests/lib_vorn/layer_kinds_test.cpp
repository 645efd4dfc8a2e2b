#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "grouplayer.h"
#include "layer_kinds.h"
#include "layerfactory.h"
#include "qv_memstream.h"
#include "vorn_test_support.h"
#include "vorndoc.h"

namespace {

// Each row of the layer kinds agrees with the class its factory makes: the type code, whether it
// holds sub-layers, and the heading its record is written with; and a document holding the new
// layer reopens with a layer of the same kind.
TEST(LayerKinds, EveryRowAgreesWithTheLayerItMakes)
{
    ASSERT_GT(LayerCodeLimit(), LT_AUDIO);
    for (int32_t code = LT_VECTOR; code < LayerCodeLimit(); code++) {
        SCOPED_TRACE(code);
        const LayerKind* kind = FindLayerKind(code);
        ASSERT_NE(kind, nullptr);
        EXPECT_NE(kind->icon, nullptr);
        VornLayer* layer = LayerFactory(code);
        ASSERT_NE(layer, nullptr);
        ASSERT_EQ(layer->LayerType(), code);
        EXPECT_EQ(kind->groupLike, dynamic_cast<GroupLayer*>(layer) != nullptr);
        EXPECT_EQ(IsGroupLayerType(code), kind->groupLike);
        EXPECT_EQ(layer->IsGroupType(), kind->groupLike);

        VornDoc doc;
        doc.AddLayer(layer);
        QV_MemStream stream;
        stream.Open(0);
        doc.Write(nullptr, &stream);
        const std::string text = StreamText(stream);
        EXPECT_NE(text.find(std::string("\n\t") + kind->heading + "\n"), std::string::npos) << text;
        QV_MemStream back;
        FillStream(back, text);
        VornDoc reopened(&back);
        ASSERT_FALSE(reopened.fReadFailed) << back.fError.CString();
        ASSERT_EQ(reopened.CountLayers(), 1);
        EXPECT_EQ(reopened.Layer(0)->LayerType(), code);
    }
}

// Codes without a row of their own make a vector layer and are no group; code 0 has a row but no
// kind of its own, and no icon.
TEST(LayerKinds, CodesWithoutAKindOfTheirOwn)
{
    EXPECT_EQ(FindLayerKind(LT_UNKNOWN)->icon, nullptr);
    for (const int32_t code : { LT_UNKNOWN, -1, LayerCodeLimit(), 42, INT32_MIN, INT32_MAX }) {
        SCOPED_TRACE(code);
        EXPECT_EQ(FindLayerKind(code) == nullptr, code != LT_UNKNOWN);
        EXPECT_FALSE(IsGroupLayerType(code));
        std::unique_ptr<VornLayer> layer(LayerFactory(code));
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->LayerType(), LT_VECTOR);
    }
}

} // namespace
