#include "document_copy.h"

#include "qv_memstream.h"
#include "vorndoc.h"

bool DocumentSnapshot::Take(VornDoc* source, const char* comment)
{
    fText.clear();
    if (!source)
        return false;
    QV_MemStream stream;
    if (stream.Open(2048) != 0)
        return false;
    source->Write(comment, &stream);
    const int32_t size = stream.Size();
    if (size <= 0)
        return false;
    fText.resize(size_t(size));
    stream.Rewind();
    stream.fReading = true;
    if (stream.ReadBytes(fText.data(), size) != size) {
        fText.clear();
        return false;
    }
    fPath = source->Path().CString();
    fFrame = source->CurFrame();
    return true;
}

VornDoc* DocumentSnapshot::Read() const
{
    if (fText.empty())
        return nullptr;
    QV_MemStream stream;
    if (stream.Open(int32_t(fText.size()) + 16) != 0
        || stream.WriteBytes(fText.data(), int32_t(fText.size())) != int32_t(fText.size()))
        return nullptr;
    stream.Rewind();
    stream.fReading = true;
    auto* copy = new VornDoc();
    // Media named relative to the document are found from its folder.
    copy->SetPath(fPath.c_str());
    if (!copy->Read(&stream)) {
        delete copy;
        return nullptr;
    }
    copy->SetPath(fPath.c_str());
    copy->SetCurFrame(fFrame);
    return copy;
}

VornDoc* CopyDocument(VornDoc* source)
{
    DocumentSnapshot snapshot;
    if (!snapshot.Take(source))
        return nullptr;
    return snapshot.Read();
}
