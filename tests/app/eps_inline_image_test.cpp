// Inline images as Ghostscript writes them into a flattened drawing: only a mask that paints
// every sample is a rectangle; a picture, a mask with a hole, or data the reader cannot decode
// is not.
#include <gtest/gtest.h>

#include <string>

#include "eps_inline_image.h"

namespace {

TEST(EPSInlineImage, OnlyMasksWithoutHolesAreRectangles)
{
    struct Row {
        const char* dict;
        const char* data;
        EPSInlineImage is;
    };
    const Row rows[] = {
        // dvips's rule: one sample, 0 paints.
        { "/IM true /W 1 /H 1 /BPC 1 /F/A85", "!!~>", EPSInlineImage::kSolidMask },
        { "/ImageMask true /Width 1 /Height 1 /Filter /ASCII85Decode", "!!~>", EPSInlineImage::kSolidMask },
        // Rows fill whole bytes: the bits past the width are no samples.
        { "/IM true /W 3 /H 2 /BPC 1 /F/AHx", "1f 1f>", EPSInlineImage::kSolidMask },
        { "/IM true /W 3 /H 2 /BPC 1 /F/AHx", "1f 3f>", EPSInlineImage::kMask },
        // Decoded the other way round, 1 paints.
        { "/IM true /W 8 /H 1 /D [1 0] /F/AHx", "ff>", EPSInlineImage::kSolidMask },
        { "/IM true /W 8 /H 1 /D [1 0] /F/AHx", "00>", EPSInlineImage::kMask },
        // A checkerboard, data cut short, a filter not read here.
        { "/IM true /W 8 /H 2 /F/AHx", "55aa>", EPSInlineImage::kMask },
        { "/IM true /W 8 /H 2 /F/AHx", "00>", EPSInlineImage::kMask },
        { "/IM true /W 1 /H 1 /F/Fl", "x", EPSInlineImage::kMask },
        // A picture of one black sample is a picture.
        { "/W 1 /H 1 /BPC 8 /CS/G /F/AHx", "00>", EPSInlineImage::kPicture },
    };
    for (const Row& row : rows)
        EXPECT_EQ(EPSReadInlineImage(row.dict, row.data), row.is) << row.dict << " | " << row.data;
}

} // namespace
