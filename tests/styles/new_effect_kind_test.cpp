#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "m_shapestyle.h"
#include "m_style.h"
#include "qv_memstream.h"
#include "shape_style_factory.h"
#include "style_test_support.h"
#include "vorndoc.h"

namespace {

// An effect kind the program does not have, one past the last index, storing one number.
constexpr int32_t kFakeIndex = kStyleKindCount;

class FakeKind : public M_ShapeStyle {
public:
    int32_t StyleType() override { return kFakeIndex; }
    bool ReadRecord(QV_IoStream* stream) override { return stream->ReadFloat(fValue); }
    void WriteRecord(QV_IoStream* stream) override { stream->WriteFloat(fValue); }

    float fValue = 0;
};

M_ShapeStyle* MakeWithFake(int32_t typeId)
{
    return typeId == kFirstShapeStyleId + kFakeIndex ? new FakeKind : NewShapeStyle(typeId);
}

// The fake kind added through the factory while it lives; the program's kinds after.
struct FakeKindAdded {
    FakeKindAdded() { SetShapeStyleFactory(MakeWithFake, kStyleKindCount + 1); }
    ~FakeKindAdded() { RegisterShapeStyles(); }
};

std::string Saved(VornDoc& doc)
{
    QV_MemStream stream;
    stream.Open(0);
    doc.Write(nullptr, &stream);
    return StreamText(stream);
}

std::unique_ptr<VornDoc> Reopened(const std::string& text)
{
    QV_MemStream stream;
    StreamOfText(stream, text, 0);
    return std::make_unique<VornDoc>(&stream);
}

TEST(NewEffectKind, ADocumentUsingAKindAddedThroughTheFactorySavesAndReopens)
{
    std::string text;
    {
        FakeKindAdded added;
        VornDoc doc;
        M_Style* style = new M_Style(0);
        FakeKind* fake = new FakeKind;
        fake->fValue = 0.625f;
        style->fEffects[0] = fake;
        style->fEffects[kLineEffectSlot] = NewShapeStyle(kFirstShapeStyleId + kStyleGradient2);
        doc.AddStyle(style);
        text = Saved(doc);

        std::unique_ptr<VornDoc> back = Reopened(text);
        ASSERT_FALSE(back->fReadFailed) << text;
        M_Style* read = back->Style(0);
        ASSERT_NE(read, nullptr);
        ASSERT_NE(read->fEffects[0], nullptr);
        ASSERT_EQ(read->fEffects[0]->StyleType(), kFakeIndex);
        EXPECT_FLOAT_EQ(static_cast<FakeKind*>(read->fEffects[0])->fValue, 0.625f);
        ASSERT_NE(read->fEffects[kLineEffectSlot], nullptr);
        EXPECT_EQ(read->fEffects[kLineEffectSlot]->StyleType(), kStyleGradient2);
        EXPECT_EQ(Saved(*back), text);
    }
    // Without the kind the same document names an index no effect has, and cannot be read.
    RegisterShapeStyles();
    EXPECT_TRUE(Reopened(text)->fReadFailed);
}

} // namespace
