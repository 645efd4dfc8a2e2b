#pragma once

#include <string>

#include "image_source.h"
#include "qv_pixelbuffer.h"

// Opens a 1-, 4-, 8-, 24- or 32-bit Windows (40-byte info header and the later ones) or 1-, 4-,
// 8- or 24-bit OS/2 (12-byte) bitmap, uncompressed, run-length compressed (8 and 4 bits) or with
// colour masks (32 bits); rows are delivered top first by ReadSourceRows whether the file stores
// them bottom-up or, with a negative height, top-down. A file cut in its rows gives the rows it
// holds. Has-alpha is always false.
bool OpenBmp(
    const char* path, ImageSourceContext** outContext, int* outWidth, int* outHeight, bool* outHasAlpha);

// Writes a 32-bit raster as a 24-bit bottom-up file (alpha dropped). False for other rasters and
// on any failure to create or write the file; the target is then untouched.
bool WriteBmp(const QV_PixelBuffer& raster, const char* path, std::string* failure = nullptr);
