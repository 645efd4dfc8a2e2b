#pragma once
// The image file formats the program reads and writes, one row each. A new format is its codec
// and its row: the registry's plug-ins, their reader and writer tables and numbers, the file-open
// filter, the MIME type of a path and the words naming the readable kinds are all made from the
// rows.

#include <limits>
#include <span>
#include <string>

#include "qv_pixelbuffer.h"
#include "qv_string.h"

// The density of a coding with no floor: any picture fits in any bytes.
constexpr double kNoDensityFloor = std::numeric_limits<double>::infinity();

// One way a format stores its pixels, and the most pixels one byte of it can give at its densest:
// a picture's header names its size before its data is read, and the claim is weighed against the
// file's bytes by this (picture_data_bound.h) before anything of the picture's size is made.
struct PictureCoding {
    // As the reader names it when it weighs a file: "deflate", "Huffman".
    const char* name;
    // Pixels for one stored byte at the densest the coding can pack a picture.
    double mostPixelsPerByte;
    // Whether that densest is for pixels of one bit and a pixel of more bits packs as many times
    // less (bytes packed as bytes, not pixels as pixels).
    bool perBitOfPixel;
};

struct ImageFormat {
    static constexpr int kMaxCodings = 2;

    // The registry's plug-in that carries it. A plug-in's readers, and its writers, are numbered
    // in the order of its rows, and a writer's global index counts the writers of plug-in 0
    // first, then those of plug-in 1: a new format with a writer is the last row of plug-in 1,
    // so that the writers before it keep their numbers (the export formats after the writers,
    // the movies and SWF, still move up by one).
    int plugin;
    // The name users see: the writer's in the export choices, and in the list of readable kinds.
    const char* name;
    const char* mimeType;
    // Lower case and without the dot; the first is the writer's and the reader's own, the others
    // are further names of the same kind.
    const char* extensions[3];
    // Opens the file and reads its header; the width and height are the decoded size, which a
    // reader able to decode smaller may bring near maxSize.
    bool (*open)(
        const char* path, int maxSize, void** outContext, int* outWidth, int* outHeight, bool* outHasAlpha);
    // Decodes all rows into a 32-bit raster and releases the context.
    bool (*readRows)(void* context, const QV_PixelBuffer& raster);
    // Releases a context whose rows are not read.
    void (*close)(void* context);
    // Writes a 32-bit raster; null for a format that is only read. `failure`, when given, receives
    // the reason a write failed.
    bool (*write)(const char* path, const QV_PixelBuffer& raster, int quality, std::string* failure);
    // Every coding its reader takes, the densest one truly densest: a file a coding could hold is
    // never refused. The reader weighs each claimed size by the coding it finds (WeighPictureClaim).
    PictureCoding codings[kMaxCodings];
};

// Every row, in the order the list of readable kinds names them.
std::span<const ImageFormat> ImageFormats();

// The MIME type of a lower-cased extension one of the formats names; null for none.
const char* ImageMimeTypeForExtension(const QV_String& extension);

// The format's row of that name, and its coding of that name; null for none.
const ImageFormat* ImageFormatNamed(const char* name);
const PictureCoding* PictureCodingOf(const char* format, const char* coding);

// The readable kinds by name, as "JPEG, PNG, BMP, GIF and Targa".
QV_String ReadImageKinds();
