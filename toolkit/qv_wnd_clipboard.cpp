// Text and pictures through the system clipboard. Every failure is silent.
#include <cstdio>
#include <string>
#include <vector>

#include "plat_clipboard.h"
#include "plat_files.h"
#include "png_codec.h"
#include "qv_baseimage.h"
#include "qv_platform_image.h"
#include "qv_temp_file.h"
#include "qv_wnd.h"
#include "utf_convert.h"

namespace {

// The image as an opaque 32-bit picture, top row first; false for depths
// other than 24 and 32.
bool OpaqueCopy(const QV_PixelBuffer& raster, QV_BaseImage& copy)
{
    if ((raster.depth != 24 && raster.depth != 32) || !raster.pixels || raster.width <= 0
        || raster.height <= 0)
        return false;
    // Allocate answers 0 on success, so anything else leaves the caller without a copy.
    if (copy.Allocate(raster.width, raster.height, 32) != 0)
        return false;
    const int32_t sourceBytes = raster.depth / 8;
    for (int32_t y = 0; y < raster.height; ++y) {
        // Rows are found through rowBytes, which may differ from width times pixel size, and the
        // 64-bit product keeps the offset of a late row from overflowing.
        const uint8_t* source = raster.pixels + int64_t(y) * raster.rowBytes;
        uint8_t* target = copy.buffer.pixels + int64_t(y) * copy.buffer.rowBytes;
        for (int32_t x = 0; x < raster.width; ++x) {
            // At depth 24 pixel 2 is read from byte 6 and written to byte 8; at depth 32 both
            // offsets are 8 and the source's fourth byte is dropped.
            target[4 * x] = source[sourceBytes * x];
            target[4 * x + 1] = source[sourceBytes * x + 1];
            target[4 * x + 2] = source[sourceBytes * x + 2];
            target[4 * x + 3] = 255;
        }
    }
    return true;
}

// Appends to bytes, so the caller passes an empty vector; a file that cannot be opened and an
// empty one both answer false.
bool ReadWholeFile(const char* path, std::vector<uint8_t>& bytes)
{
    std::FILE* file = PlatOpenForReading(path ? path : "");
    if (!file)
        return false;
    uint8_t block[65536];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, file)) > 0)
        bytes.insert(bytes.end(), block, block + n);
    std::fclose(file);
    return !bytes.empty();
}

} // namespace

void QV_Wnd::CopyTextToClipboard(const char* text)
{
    if (!text)
        return;
    // Through the 2047-unit conversion every copied text has always passed.
    const char16_t* wide = ToWide(text);
    const char16_t* end = wide;
    while (*end)
        ++end;
    // A UTF-16 unit needs at most three bytes, since a surrogate pair makes four out of two units.
    // Ten units get 31 bytes, the last for the terminator.
    std::vector<char> utf8(size_t(end - wide) * 3 + 1);
    const char16_t* source = wide;
    char* target = utf8.data();
    ConvertUTF16toUTF8(&source, end, &target, utf8.data() + utf8.size() - 1);
    *target = 0;
    PlatClipboardSetText(utf8.data());
}

void QV_Wnd::CopyImageToClipboard(QV_PlatformImage* image)
{
    if (!image)
        return;
    QV_BaseImage copy;
    if (!OpaqueCopy(image->buffer, copy))
        return;
    QV_String path = TempFileName();
    path.Append(".png");
    std::vector<uint8_t> png;
    const bool written = WritePng(path.CString(), copy.buffer) && ReadWholeFile(path.CString(), png);
    // The file goes whether or not writing worked; the clipboard is served from the bytes in
    // memory.
    std::remove(path.CString());
    if (written)
        PlatClipboardSetPng(png.data(), png.size());
}

const char* QV_Wnd::PasteText()
{
    // The clipboard gives UTF-8 here; nothing needs converting.
    std::string text;
    if (!PlatClipboardGetText(text))
        return nullptr;
    // The local string dies on return, so the member keeps the text; the pointer handed out holds
    // only until the next successful paste.
    fClipboardText = text.c_str();
    return fClipboardText.CString();
}
