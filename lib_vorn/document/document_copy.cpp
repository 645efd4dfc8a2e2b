#include "document_copy.h"

#include <memory>

#include "format_version.h"
#include "qv_iostream.h"
#include "undo_stream.h"
#include "vorndoc.h"

DocumentSnapshot::DocumentSnapshot()
    : fPieces(std::make_unique<UndoPieces>())
{
}

DocumentSnapshot::~DocumentSnapshot() = default;

bool DocumentSnapshot::Take(VornDoc* source, const std::atomic<bool>* giveWay)
{
    fSnapshot.Clear();
    fFailure.clear();
    if (!source)
        return false;
    UndoWriter writer(fSnapshot, *fPieces);
    writer.fVersion = kCurrentFormatVersion;
    writer.GiveWayWhen(giveWay);
    // No comment: a copy read back has no use for one.
    source->WriteAsItStands(nullptr, &writer);
    if (!FinishSnapshot(writer.Finish(), writer, giveWay, fFailure)) {
        fSnapshot.Clear();
        return false;
    }
    fPath = source->Path().CString();
    fFrame = source->CurFrame();
    return true;
}

bool FinishSnapshot(bool finished, const QV_IoStream& writer, const std::atomic<bool>* giveWay, std::string& failure)
{
    failure.clear();
    if (finished && writer.fError.IsEmpty())
        return true;
    // A value the reader refuses names itself; a snapshot that gave way is no failure.
    if (!writer.fError.IsEmpty())
        failure = writer.fError.CString();
    else if (!giveWay || !giveWay->load())
        failure = "there was not enough memory to take it";
    return false;
}

VornDoc* DocumentSnapshot::Read() const
{
    if (fSnapshot.IsEmpty())
        return nullptr;
    auto reader = std::make_unique<UndoReader>();
    if (!reader->Start(fSnapshot))
        return nullptr;
    auto copy = std::make_unique<VornDoc>();
    // Media named relative to the document are found from its folder.
    copy->SetPath(fPath.c_str());
    if (!copy->Read(reader.get()))
        return nullptr;
    copy->SetPath(fPath.c_str());
    copy->SetCurFrame(fFrame);
    return copy.release();
}

VornDoc* CopyDocument(VornDoc* source)
{
    DocumentSnapshot snapshot;
    if (!snapshot.Take(source))
        return nullptr;
    return snapshot.Read();
}
