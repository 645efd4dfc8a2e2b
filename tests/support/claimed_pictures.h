#pragma once

// Pictures written through the format libraries themselves, plain enough to pack near the most
// their coding allows, and JPEGs whose frame header names a size their scan never held: what a
// reader must weigh before it makes a picture of the size a file claims.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

// A PNG of side x side pixels whose rows are all of one byte.
struct PlainPng {
    uint32_t side = 0;
    int bitDepth = 8;
    int colorType = PNG_COLOR_TYPE_GRAY;
    uint8_t byte = 0;
    // Rows written as they are, one run of the byte, in place of the library's choice of filter.
    bool unfiltered = false;
    // When not 0, the file is cut after this many bytes, inside its picture data.
    size_t keep = 0;
};

inline bool WritePlainPng(const std::string& path, const PlainPng& plain)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, 9);
    if (plain.unfiltered)
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, plain.side, plain.side, plain.bitDepth, plain.colorType, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<uint8_t> row(rowBytes, plain.byte);
    // A cut file needs rows only until its kept data is written: deflate packs them about a
    // thousand times.
    const uint64_t rows = plain.keep > 0 ? plain.keep * 2000 / rowBytes + 2 : plain.side;
    for (uint64_t y = 0; y < rows && y < plain.side; ++y)
        png_write_row(png, row.data());
    if (plain.keep == 0)
        png_write_end(png, info);
    else
        png_write_flush(png);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    if (plain.keep > 0 && std::filesystem::file_size(path) > plain.keep)
        std::filesystem::resize_file(path, plain.keep);
    return true;
}

// A flat grey JPEG, Huffman- or arithmetic-coded, of side x side pixels or, when claimed is not 0,
// of 16 x 16 with its frame header made to name claimed x claimed.
inline bool WriteFlatJpeg(const std::string& path, bool arithmetic, uint32_t side, uint32_t claimed = 0)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    jpeg_compress_struct codec {};
    jpeg_error_mgr error {};
    codec.err = jpeg_std_error(&error);
    jpeg_create_compress(&codec);
    jpeg_stdio_dest(&codec, file);
    codec.image_width = codec.image_height = claimed ? 16 : side;
    codec.input_components = 1;
    codec.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&codec);
    codec.arith_code = arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&codec, TRUE);
    std::vector<JSAMPLE> row(codec.image_width, 0x60);
    JSAMPROW rows[1] = { row.data() };
    while (codec.next_scanline < codec.image_height)
        jpeg_write_scanlines(&codec, rows, 1);
    jpeg_finish_compress(&codec);
    jpeg_destroy_compress(&codec);
    std::fclose(file);
    if (!claimed)
        return true;
    std::FILE* patch = std::fopen(path.c_str(), "r+b");
    std::vector<uint8_t> bytes(size_t(std::filesystem::file_size(path)));
    if (!patch)
        return false;
    bool patched = std::fread(bytes.data(), 1, bytes.size(), patch) == bytes.size();
    // The frame header, Huffman (C0) or arithmetic (C9): its height and width.
    for (size_t i = 0; patched && i + 9 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && (bytes[i + 1] == 0xC0 || bytes[i + 1] == 0xC9)) {
            bytes[i + 5] = bytes[i + 7] = uint8_t(claimed >> 8);
            bytes[i + 6] = bytes[i + 8] = uint8_t(claimed & 0xFF);
            break;
        }
    }
    std::rewind(patch);
    patched = patched && std::fwrite(bytes.data(), 1, bytes.size(), patch) == bytes.size();
    return std::fclose(patch) == 0 && patched;
}
