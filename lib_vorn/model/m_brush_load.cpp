// Reading brush images: kept apart from the list and its lookup so that code which only resolves
// brush names (the record readers) does not pull in the image codecs.

#include "m_brush.h"

#include <string>

#include "colour_filters.h"
#include "file_kinds.h"
#include "image_file.h"
#include "plat_files.h"
#include "qv_path.h"
#include "raster_blit.h"
#include "raster_fill.h"

namespace {

// Pixels are four bytes wide with alpha in the last one, and rows are found through rowBytes. The
// walk ends at the first pixel that is not fully opaque.
bool AnyAlphaBelowOpaque(const QV_PixelBuffer& raster)
{
    for (int32_t y = 0; y < raster.height; y++) {
        const uint8_t* row = raster.pixels + int64_t(y) * raster.rowBytes;
        for (int32_t x = 0; x < raster.width; x++) {
            if (row[x * 4 + 3] < 255)
                return true;
        }
    }
    return false;
}

// Dark parts of the grey image become opaque, white parts transparent.
void GreyToMask(const QV_PixelBuffer& raster)
{
    for (int32_t y = 0; y < raster.height; y++) {
        uint8_t* row = raster.pixels + int64_t(y) * raster.rowBytes;
        for (int32_t x = 0; x < raster.width; x++) {
            uint8_t* pixel = row + x * 4;
            // Red stands for the grey level, so it must be read before the colour bytes turn
            // white. Red 0 gives alpha 255, red 200 gives 55 and red 255 gives 0.
            const uint8_t red = pixel[2];
            pixel[0] = 255;
            pixel[1] = 255;
            pixel[2] = 255;
            pixel[3] = uint8_t(255 - red);
        }
    }
}

} // namespace

bool M_Brush::Load(const char* path, QV_String* failure)
{
    // The name is set before anything can fail, so a brush that did not load still has one. A null
    // path gives the name of an empty path.
    fName = QV_Path(path ? path : "").FileName();
    fHasAlpha = false;
    fImage.Free();
    fMask.Free();
    if (!path || LoadImageFile(path, fImage, 0, failure) != 0 || !fImage.buffer.pixels)
        return false;

    if (fMask.Allocate(fImage.Width(), fImage.Height(), 32) != 0)
        return false;
    BlitRaster(fImage.buffer, fMask.buffer, 0, 0);
    // This first copy serves to test the alpha. If any pixel is not opaque, the mask starts again
    // from opaque white and the picture is laid over it, because GreyToMask turns white into
    // transparent.
    if (AnyAlphaBelowOpaque(fMask.buffer)) {
        fHasAlpha = true;
        FillRaster(fMask.buffer, rgb_color { 255, 255, 255, 255 });
        BlitRasterAlpha(fImage.buffer, fMask.buffer, 0, 0, false);
    }
    Desaturate(fMask.buffer);
    GreyToMask(fMask.buffer);

    if (fMaskCopy.Allocate(fMask.Width(), fMask.Height(), 32) != 0)
        return false;
    BlitRaster(fMask.buffer, fMaskCopy.buffer, 0, 0);
    return true;
}

namespace {

std::vector<UnreadableBrush>& Unreadable()
{
    static std::vector<UnreadableBrush> brushes;
    return brushes;
}

} // namespace

const std::vector<UnreadableBrush>& UnreadableBrushes()
{
    return Unreadable();
}

void LoadBrushes(const char* folder)
{
    // Each call starts the list of failures afresh, even with a null folder. gBrushList is not
    // emptied here, so loaded brushes add to what it holds.
    Unreadable().clear();
    if (!folder)
        return;
    for (const std::string& name : PlatListFolder(folder)) {
        QV_Path path(folder);
        path.Append(name.c_str());
        if (MediaTypeOf(path) != "image")
            continue;
        M_Brush* brush = new M_Brush;
        QV_String failure;
        if (brush->Load(path.CString(), &failure)) {
            gBrushList.Append(brush);
            continue;
        }
        // Only a brush that loaded is handed to gBrushList; a failed one is still owned here.
        delete brush;
        const std::string problem = PlatProblemReason(PlatRegularFileProblem(path.CString()), path.CString(), "a brush");
        // A problem with the file itself is reported first, then the loader's own message, and the
        // fixed phrase only when both are empty.
        Unreadable().push_back(UnreadableBrush { path.CString(),
            !problem.empty() ? problem : failure.IsEmpty() ? "it is not a picture that can be read" : failure.CString() });
    }
}
