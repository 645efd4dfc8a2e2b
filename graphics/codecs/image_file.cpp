/*
 * Loads a picture file into a 32-bit image and saves one, finding the plug-in in the registry both
 * times: by MIME type for a load, by global writer index for a save. A load opens the file,
 * allocates, decodes the rows, recolours the transparent pixels and only then shrinks a result
 * still over the size limit. Both need ImageFormatRegistry::Init to have run, since an empty table
 * gives kImageFileNoCodec. The words for a failed load draw on notes kept during the read, so
 * these are cleared before each load.
 */
#include "image_file.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "blend_tables.h"
#include "file_kinds.h"
#include "image_format_registry.h"
#include "image_formats.h"
#include "image_read_note.h"
#include "plat_files.h"
#include "raster_blit.h"
#include "raster_scale.h"

namespace {

// The format rows of PNG, BMP and Targa ignore the quality they are given, so this can matter for
// JPEG only.
constexpr int kSaveQuality = 95;

// Every pixel with alpha 0 takes the mean colour (rounded half up) of the pixels of its 3 x 3
// neighbourhood whose alpha is not 0; its alpha stays 0, so it never feeds a later neighbour.
void BleedIntoTransparent(const QV_PixelBuffer& raster)
{
    for (int32_t y = 0; y < raster.height; ++y) {
        for (int32_t x = 0; x < raster.width; ++x) {
            uint8_t* pixel = raster.pixels + ptrdiff_t(y) * raster.rowBytes + ptrdiff_t(x) * 4;
            if (pixel[3] != 0)
                continue;
            uint32_t sum[3] = { 0, 0, 0 };
            uint32_t count = 0;
            for (int32_t ny = y - 1; ny <= y + 1; ++ny) {
                if (ny < 0 || ny >= raster.height)
                    continue;
                for (int32_t nx = x - 1; nx <= x + 1; ++nx) {
                    if (nx < 0 || nx >= raster.width)
                        continue;
                    const uint8_t* other
                        = raster.pixels + ptrdiff_t(ny) * raster.rowBytes + ptrdiff_t(nx) * 4;
                    // This also rejects the centre pixel itself, so at most 8 neighbours are
                    // counted.
                    if (other[3] == 0)
                        continue;
                    sum[0] += other[0];
                    sum[1] += other[1];
                    sum[2] += other[2];
                    count++;
                }
            }
            if (count == 0)
                continue;
            // Adding half the divisor first rounds in integers: a sum of 5 over 2 neighbours gives
            // (10 + 2) / 4 = 3.
            for (int c = 0; c < 3; ++c)
                pixel[c] = uint8_t((2 * sum[c] + count) / (2 * count));
        }
    }
}

// Callers pass the shorter side over the longer one, so the ratio is at most 1. For 300 x 200 at
// maxSize 100 the height becomes lround(66.67) = 67.
int32_t FitSide(int32_t maxSize, int32_t numerator, int32_t denominator)
{
    const float ratio = float(numerator) / float(denominator);
    long side = std::lround(float(maxSize) * ratio);
    // A long, thin picture would otherwise lose a side: 5000 x 10 at maxSize 100 gives 0.2, which
    // rounds to 0.
    if (side < 1)
        side = 1;
    if (side > maxSize)
        side = maxSize;
    return int32_t(side);
}


int32_t ReadImageFile(const char* path, QV_BaseImage& image, int32_t maxSize)
{
    const char* mime = MimeTypeForPath(path);
    ImagePlugin* plugin = nullptr;
    int reader = -1;
    // The first match wins: the break leaves the inner loop and the test of plugin ends the outer
    // one. The reader number counts within its plug-in, as the entry points expect.
    for (int p = 0; p < ImageFormatRegistry::fPluginCount && !plugin; ++p) {
        ImagePlugin& candidate = ImageFormatRegistry::fPlugins[p];
        for (int r = 0; r < candidate.fReaderCount; ++r) {
            if (candidate.fReaderMimeTypes[r] && strcmp(candidate.fReaderMimeTypes[r], mime) == 0) {
                plugin = &candidate;
                reader = r;
                break;
            }
        }
    }
    if (!plugin || !path)
        return kImageFileNoCodec;

    void* context = nullptr;
    int width = 0, height = 0;
    bool hasAlpha = false;
    if (!plugin->OpenImage(reader, path, maxSize, &context, &width, &height, &hasAlpha))
        return kImageFileCannotOpen;
    image.Allocate(width, height, 32);
    // The context is still open here and no rows will be read, so it has to be closed by hand.
    if (!image.buffer.pixels) {
        plugin->CloseImage(reader, context);
        return QV_RESULT_NO_MEMORY;
    }
    // ReadImageRows releases the context whether or not it succeeds, so CloseImage must not follow
    // it.
    if (!plugin->ReadImageRows(reader, context, image.buffer))
        return kImageFileDecodeFailed;

    BleedIntoTransparent(image.buffer);

    // A maxSize below 1 means no limit. The sides compared are the decoded ones, which a reader
    // given maxSize may already have made smaller than the file's own.
    if (maxSize < 1 || (width <= maxSize && height <= maxSize))
        return QV_RESULT_OK;
    int32_t newWidth, newHeight;
    if (height >= width) {
        newHeight = maxSize;
        newWidth = FitSide(maxSize, width, height);
    } else {
        newWidth = maxSize;
        newHeight = FitSide(maxSize, height, width);
    }
    // Scaling mixes through the blend tables; a load may come before toolkit start-up built them.
    BuildBlendTables();
    // The scaled copy needs its own buffer, because the full-size pixels in image are its source
    // until the scaling is done.
    QV_BaseImage reduced;
    if (reduced.Allocate(newWidth, newHeight, 32) != QV_RESULT_OK) {
        image.Free();
        return QV_RESULT_NO_MEMORY;
    }
    BlitRasterScaled(image.buffer, reduced.buffer, 0, 0, newWidth, newHeight);
    if (image.Allocate(newWidth, newHeight, 32) != QV_RESULT_OK)
        return QV_RESULT_NO_MEMORY;
    BlitRaster(reduced.buffer, image.buffer, 0, 0);
    return QV_RESULT_OK;
}

// The reason a load failed, in words for the user.
std::string ImageLoadFailure(const char* path, int32_t status)
{
    switch (status) {
    case kImageFileNoCodec:
        if (IsUnreadMovieKind(path))
            return std::string("movies of this kind are not read (Celvane reads ") + ReadMovieExtensions().CString()
                + " movies)";
        return std::string("pictures of this kind are not supported (Celvane reads ") + ReadImageKinds().CString()
            + " pictures)";
    case QV_RESULT_NO_MEMORY:
        return "there is not enough memory for the picture";
    default:
        break;
    }
    // A reader's own note is the most exact reason, so it comes before the general ones below.
    std::string reason = LastImageReadNote();
    if (!reason.empty())
        return reason;
    std::string problem;
    // The file is opened again only to learn why the system refuses it; if it opens now, problem
    // stays empty and the data is blamed.
    if (status == kImageFileCannotOpen && path) {
        if (std::FILE* file = PlatOpenForReading(path, &problem))
            std::fclose(file);
        if (!problem.empty())
            return problem;
    }
    return "the picture data is damaged";
}

} // namespace

int32_t LoadImageFile(const char* path, QV_BaseImage& image, int32_t maxSize, QV_String* failure, QV_String* inPart)
{
    ClearImageReadNotes();
    const int32_t status = ReadImageFile(path, image, maxSize);
    if (status != QV_RESULT_OK && failure)
        *failure = ImageLoadFailure(path, status).c_str();
    // Written on failure too, so that the caller's string never keeps the text of an earlier load.
    if (inPart)
        *inPart = status == QV_RESULT_OK ? ImageReadInPart().c_str() : "";
    return status;
}

int32_t SaveImageFile(const QV_BaseImage& image, const char* path, int32_t writerIndex, QV_String* failure)
{
    if (writerIndex < 0)
        return kImageFileNoCodec;
    int32_t index = writerIndex;
    // Takes each plug-in's writer count off the index until it falls inside one. With three
    // writers in plug-in 0, global index 3 becomes writer 0 of plug-in 1.
    for (int p = 0; p < ImageFormatRegistry::fPluginCount; ++p) {
        ImagePlugin& plugin = ImageFormatRegistry::fPlugins[p];
        if (index < plugin.fWriterCount) {
            std::string reason;
            if (!path || !plugin.WriteImage(index, path, image.buffer, 0, kSaveQuality, &reason)) {
                if (failure)
                    *failure = reason.c_str();
                return kImageFileWriteFailed;
            }
            return QV_RESULT_OK;
        }
        index -= plugin.fWriterCount;
    }
    return kImageFileNoCodec;
}
