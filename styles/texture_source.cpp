/*
 * Holds one texture's path, fill mode and cached image, and moves the first two through a record
 * stream. Load fills the cache from disk on demand, while SetPath and Drop empty it.
 */
#include "texture_source.h"

#include <string>

#include "image_file.h"
#include "plat_files.h"
#include "qv_iostream.h"
#include "style_record.h"

TextureSource::TextureSource()
    : fFillMode(0)
{
}

bool TextureSource::ReadRecord(QV_IoStream* stream)
{
    return stream->ReadPath(fPath) && ReadKeptInt(stream, RangedField::kTextureFill, fFillMode);
}

void TextureSource::WriteRecord(QV_IoStream* stream)
{
    stream->WritePath(fPath.CString());
    stream->WriteSpace();
    stream->WriteInt(int32_t(KeptValue(RangedField::kTextureFill, fFillMode)));
    stream->WriteSpace();
}

bool TextureSource::Load()
{
    if (fPath.IsEmpty())
        return false;
    // Cached pixels skip the disk search and the decoding.
    if (!fImage.buffer.pixels) {
        // Paths typed or stored on Windows may still hold backslashes.
        QV_Path path(fPath);
        path.ToLocalSlashes();
        // Names inside documents may differ in case from the file on disk.
        const QV_String folder = path.Folder();
        const QV_String name = path.FileName();
        // CString may be null for a missing part, so an empty string stands in.
        const std::string found
            = PlatFindFile(folder.CString() ? folder.CString() : "", name.CString() ? name.CString() : "");
        // When the search finds nothing, the path itself is tried. Freeing after a failure leaves
        // pixels null, which makes the next call try again.
        if (LoadImageFile(found.empty() ? path.CString() : found.c_str(), fImage, 0) != 0)
            fImage.Free();
    }
    // An image without 4 bytes per pixel stays cached but is reported as not ready.
    return fImage.buffer.pixels != nullptr && fImage.buffer.bytesPerPixel == 4;
}

void TextureSource::Drop()
{
    fImage.Free();
}

bool TextureSource::SetPath(const char* path)
{
    fPath = path ? path : "";
    Drop();
    return true;
}
