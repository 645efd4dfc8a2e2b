#include "trailing_padding.h"

#include "qv_iostream.h"
#include "text_scan.h"

bool OnlyPaddingFrom(QV_IoStream* stream, int32_t offset)
{
    const int32_t kept = stream->Position();
    stream->Seek(offset);
    bool padding = true;
    char chunk[4096];
    for (int32_t got; padding && (got = stream->ReadBytes(chunk, int32_t(sizeof chunk))) > 0;) {
        for (int32_t i = 0; i < got && padding; i++) {
            const unsigned char c = static_cast<unsigned char>(chunk[i]);
            padding = IsPaddingByte(c) || IsScanSpace(c);
        }
    }
    stream->Seek(kept);
    return padding;
}
