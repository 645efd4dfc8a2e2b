// Every number of a shape effect's record that drawing or the effect's settings give a range is
// read in that range: a value beyond either end is read as the value kept instead, and one held
// beyond (a script may leave one) is written as it reads back.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "field_ranges.h"
#include "shape_style_factory.h"
#include "ss_angledpen.h"
#include "ss_gradient2.h"
#include "ss_halo.h"
#include "ss_shaded.h"
#include "ss_sketchy.h"
#include "ss_soft.h"
#include "ss_splotchy.h"
#include "ss_spots.h"
#include "ss_texture2.h"
#include "style_test_support.h"

namespace {

template <class Kind> Kind& As(M_ShapeStyle& style)
{
    return static_cast<Kind&>(style);
}

struct Number {
    const char* name;
    int32_t kind;
    std::function<void(M_ShapeStyle&, float)> set;
    std::function<double(M_ShapeStyle&)> get;
    // A value in range that stands nowhere else in the record.
    float marker;
    // A value beyond each end as a record may hold it, and what each is read as.
    const char* below;
    double keptBelow;
    const char* above;
    double keptAbove;
};

// A plain float member of the effect.
template <class Kind> Number Plain(const char* name, int32_t kind, float Kind::*member)
{
    return { name, kind, [member](M_ShapeStyle& s, float v) { As<Kind>(s).*member = v; },
        [member](M_ShapeStyle& s) { return double(As<Kind>(s).*member); }, 0.4375f, "-2", 0, "2000000",
        1000000 };
}

// An animated one, by its key at frame 0.
template <class Kind> Number Keyed(const char* name, int32_t kind, AnimVal Kind::*member)
{
    return { name, kind, [member](M_ShapeStyle& s, float v) { (As<Kind>(s).*member).SetValue(0, v); },
        [member](M_ShapeStyle& s) { return double((As<Kind>(s).*member).GetValue(0)); }, 0.4375f, "-2", 0,
        "2000000", 1000000 };
}

const Number kNumbers[] = {
    Plain("angled pen radius", kStyleAngledPen, &SS_AngledPen::fRadius),
    Plain("sketchy radius", kStyleSketchy, &SS_Sketchy::fRadius),
    Plain("splotch scale", kStyleSplotchy, &SS_Splotchy::fScale),
    Plain("spot length", kStyleSpots, &SS_Spots::fSpotLength),
    Plain("spot width", kStyleSpots, &SS_Spots::fSpotWidth),
    Plain("spot length spacing", kStyleSpots, &SS_Spots::fLengthSpacing),
    Plain("spot width spacing", kStyleSpots, &SS_Spots::fWidthSpacing),
    Keyed("halo inset", kStyleHalo, &SS_Halo::fInsetRadius),
    Keyed("halo blur", kStyleHalo, &SS_Halo::fBlurRadius),
    Keyed("shading offset", kStyleShaded, &SS_Shaded::fOffset),
    Keyed("shading blur", kStyleShaded, &SS_Shaded::fBlur),
    Keyed("soft edge radius", kStyleSoftEdge, &SS_Soft::fRadius),
    { "splotch magnitude", kStyleSplotchy,
        [](M_ShapeStyle& s, float v) { As<SS_Splotchy>(s).fMagnitude = int32_t(v); },
        [](M_ShapeStyle& s) { return double(As<SS_Splotchy>(s).fMagnitude); }, 77, "-3", 0, "2000000",
        1000000 },
    // A kind of no gradient draws as linear; a fill of no kind stretches the picture.
    { "gradient kind", kStyleGradient2,
        [](M_ShapeStyle& s, float v) { As<SS_Gradient2>(s).fType = int32_t(v); },
        [](M_ShapeStyle& s) { return double(As<SS_Gradient2>(s).fType); }, 3, "-1", kGradientLinear, "9",
        kGradientLinear },
    { "texture fill", kStyleTexture2,
        [](M_ShapeStyle& s, float v) { As<SS_Texture2>(s).fSource.fFillMode = int32_t(v); },
        [](M_ShapeStyle& s) { return double(As<SS_Texture2>(s).fSource.fFillMode); }, 1, "-4", 1, "5", 1 },
};

std::unique_ptr<M_ShapeStyle> Made(const Number& n, float value)
{
    std::unique_ptr<M_ShapeStyle> style(NewShapeStyle(kFirstShapeStyleId + n.kind));
    n.set(*style, value);
    return style;
}

std::string RecordText(M_ShapeStyle& style)
{
    QV_MemStream stream;
    WriteToStream(stream, [&](QV_IoStream* s) { style.WriteRecord(s); });
    return StreamText(stream);
}

bool Blank(const std::string& text, size_t at)
{
    return at >= text.size() || text[at] == ' ' || text[at] == '\t' || text[at] == '\n';
}

// Where the word stands alone in the text, and whether it stands there once only.
size_t OnlyPlace(const std::string& text, const std::string& word, bool& once)
{
    size_t found = std::string::npos;
    int count = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        if ((at == 0 || Blank(text, at - 1)) && Blank(text, at + word.size())) {
            found = at;
            count++;
        }
    }
    once = count == 1;
    return found;
}

double ReadBack(const Number& n, const std::string& text)
{
    std::unique_ptr<M_ShapeStyle> read(NewShapeStyle(kFirstShapeStyleId + n.kind));
    QV_MemStream stream;
    StreamOfText(stream, text, 19);
    EXPECT_TRUE(read->ReadRecord(&stream)) << text;
    return n.get(*read);
}

} // namespace

TEST(StyleFieldRanges, AValueBeyondEitherEndReadsAsTheValueKept)
{
    for (const Number& n : kNumbers) {
        SCOPED_TRACE(n.name);
        const std::string text = RecordText(*Made(n, n.marker));
        const std::string marker = ShownValue(n.marker);
        bool once = false;
        const size_t at = OnlyPlace(text, marker, once);
        ASSERT_TRUE(once) << text;
        EXPECT_EQ(ReadBack(n, text), n.marker);
        for (const auto& [beyond, kept] :
            { std::pair { n.below, n.keptBelow }, std::pair { n.above, n.keptAbove } }) {
            SCOPED_TRACE(beyond);
            const std::string changed = text.substr(0, at) + beyond + text.substr(at + marker.size());
            EXPECT_EQ(ReadBack(n, changed), kept);
        }
    }
}

TEST(StyleFieldRanges, AValueHeldBeyondIsWrittenAsItReadsBack)
{
    for (const Number& n : kNumbers) {
        SCOPED_TRACE(n.name);
        for (const auto& [beyond, kept] :
            { std::pair { n.below, n.keptBelow }, std::pair { n.above, n.keptAbove } }) {
            SCOPED_TRACE(beyond);
            EXPECT_EQ(ReadBack(n, RecordText(*Made(n, float(std::strtod(beyond, nullptr))))), kept);
        }
    }
}

// Documents older than the effects' channel records hold plain numbers: those are kept alike.
TEST(StyleFieldRanges, AnOlderPlainNumberBeyondReadsAsTheValueKept)
{
    SS_Soft soft;
    QV_MemStream stream;
    StreamOfText(stream, "-0.5\t\t", 12);
    ASSERT_TRUE(soft.ReadRecord(&stream));
    EXPECT_EQ(soft.fRadius.GetValue(0), 0);
}
