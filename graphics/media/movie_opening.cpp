#include "movie_opening.h"

#include <cstring>

MovieOpening::~MovieOpening()
{
    fThread.Join();
}

bool MovieOpening::Start(const char* path, const MovieCountRequest& counting, int32_t depth)
{
    fPath = path ? path : "";
    fCounting = counting;
    fDepth = depth;
    fDone.store(false, std::memory_order_relaxed);
    return fThread.Start("movie opening", [this] { Run(); });
}

void MovieOpening::Run()
{
    try {
        if (reader.Open(fPath.c_str(), &fCounting)) {
            const int32_t w = reader.Width() > 0 ? reader.Width() : 8;
            const int32_t h = reader.Height() > 0 ? reader.Height() : 8;
            if (picture.Allocate(w, h, fDepth) == 0) {
                // A first picture that does not decode shows empty, not the block's old bytes.
                std::memset(picture.buffer.pixels, 0, size_t(picture.buffer.rowBytes) * size_t(h));
                reader.GetFrame(picture.buffer, 0);
            } else
                picture.Free();
        }
    } catch (...) {
        // Memory ran out on the way: the owner finds the movie closed and says it cannot be read.
        reader.Close();
        picture.Free();
    }
    fDone.store(true, std::memory_order_release);
    // The owner learns that the picture is there, as it learns that a count ended.
    if (fCounting.woken)
        fCounting.woken(fCounting.context);
}

void MovieOpening::Finish()
{
    fThread.Join();
}
