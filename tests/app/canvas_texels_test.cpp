// The canvas at 100 % shows a picture at its own size on whole pixels texel for pixel, at every
// size, odd or even, wherever the layer moves it by whole pixels, with 3D allowed or not.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../graphics/image_test_support.h"
#include "app_prefs.h"
#include "canvas_view.h"
#include "image_format_registry.h"
#include "imagelayer.h"
#include "vorndoc.h"

namespace {

// Random pictures are written with ImageMagick and decoded a second time into raw RGB bytes, which
// serve as the expected texels. Each picture then goes through an image layer onto a windowless
// canvas, flat and with 3D allowed, at three whole-pixel offsets. The drawn pixels are compared
// with the raw bytes one by one, without tolerance, so any blending or half-pixel shift shows up
// as a failure.
struct Offset {
    int dx, dy; // pixels right and down
};

TEST(CanvasTexels, RandomPicturesOfEverySizeShowAsTheFile)
{
    REQUIRE_IMAGEMAGICK(convert, "convert");
    ResetPreferences();
    // The red border that marks frame 0 runs along the canvas edge, and a picture moved down by 3
    // reaches the bottom row.
    gPrefs.markZero = false;
    ImageFormatRegistry::Init();
    ScratchFolder folder;
    const std::string picture = folder / "picture.png";
    const std::string raw = folder / "picture.rgb";
    for (const int width : { 1, 2, 3, 35, 36, 37, 151, 255, 256, 1023, 1999, 2000 }) {
        // One less than the width, so each picture pairs an odd side with an even one; width 1
        // stays 1 x 1.
        const int height = width > 1 ? width - 1 : 1;
        ASSERT_EQ(RunCommand(convert + " -size " + std::to_string(width) + "x" + std::to_string(height)
                      + " xc: -seed 7 +noise Random -depth 8 PNG24:'" + picture + "'")
                      .status,
            0);
        ASSERT_EQ(RunCommand(convert + " '" + picture + "' -depth 8 rgb:'" + raw + "'").status, 0);
        std::ifstream in(raw, std::ios::binary);
        // The extra parentheses keep this from being parsed as a function declaration.
        const std::vector<uint8_t> texels(
            (std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_EQ(texels.size(), size_t(width) * size_t(height) * 3);
        for (const bool allow3d : { false, true }) {
            for (const Offset o : { Offset { 0, 0 }, Offset { 1, -2 }, Offset { -3, 3 } }) {
                SCOPED_TRACE(std::to_string(width) + (allow3d ? " with 3D" : " flat") + ", offset "
                    + std::to_string(o.dx) + " " + std::to_string(o.dy));
                // The canvas is the document's size: zoom 1 is 100 %, and unmoved the picture's
                // top-left pixel is (4, 3).
                VornDoc doc;
                doc.SetShape(width + 8, height + 6);
                doc.fAllow3D = allow3d;
                auto* layer = new ImageLayer;
                doc.AddLayer(layer);
                ASSERT_TRUE(layer->SetSourceImage(picture.c_str()));
                // World height 2 spans the document's height, so this is one pixel; y is negated
                // below because world y points up.
                const float units = 2.0f / float(height + 6);
                layer->fTranslation.SetValue(0, QV_Vector3 { float(o.dx) * units, float(-o.dy) * units, 0 });
                layer->SetCurFrame(0);
                doc.DepthSort();
                // The right and bottom bounds are inclusive, giving width + 8 by height + 6
                // pixels.
                auto view = std::make_unique<CanvasView>(&doc, 0, false, 0, 0, width + 7, height + 5);
                view->Draw();
                // Set after Draw, which fits the view at its own zoom; DrawMe then paints again at
                // 100 %.
                view->fGraphics.fZoom = 1;
                view->fGraphics.fPanX = view->fGraphics.fPanY = 0;
                view->DrawMe();
                // Five mismatches end the comparison for this combination, which keeps the log
                // short.
                int wrong = 0;
                for (int y = 0; y < height && wrong < 5; y++) {
                    for (int x = 0; x < width && wrong < 5; x++) {
                        const rgb_color c = view->fGraphics.GetPixel(4 + o.dx + x, 3 + o.dy + y);
                        const uint8_t* t = &texels[(size_t(y) * size_t(width) + size_t(x)) * 3];
                        if (c.r != t[0] || c.g != t[1] || c.b != t[2]) {
                            ADD_FAILURE()
                                << "texel " << x << ", " << y << ": " << int(c.r) << " " << int(c.g) << " "
                                << int(c.b) << " for " << int(t[0]) << " " << int(t[1]) << " " << int(t[2]);
                            wrong++;
                        }
                    }
                }
            }
        }
    }
    ResetPreferences();
}

} // namespace
