/*
 * Collects a movie's settings and turns them into a file. Build writes the tags into one buffer
 * first, because the header in front of them needs the final frame count and length. Save runs
 * Build, compresses everything after the first eight bytes and hands the result to a staged file
 * that replaces the target on commit. A failing step leaves its reason in fError, which Problem
 * reports unless a format limit has been passed.
 */
#include "swf_movie.h"

#include "plat_atomic_file.h"

#include <zlib.h>

#include <cmath>

namespace {

constexpr int kTagEnd = 0;
constexpr int kTagShowFrame = 1;
constexpr int kTagSetBackgroundColor = 9;
constexpr int kTagFileAttributes = 69;

}  // namespace

void SwfMovie::SetDimension(float width, float height)
{
    fWidth = width;
    fHeight = height;
}

void SwfMovie::SetBackground(uint8_t r, uint8_t g, uint8_t b)
{
    fBackground[0] = r;
    fBackground[1] = g;
    fBackground[2] = b;
}

bool SwfMovie::SetSoundStream(SwfSoundStream* stream)
{
    if (!stream || fSound)
        return false;
    fSound = SwfRef<SwfSoundStream>(stream);
    // The number of frames so far is the index of the frame now being built.
    fSoundStart = fTimeline.Frames();
    return true;
}

void SwfMovie::NoteLeftOut(const std::string& what)
{
    for (const std::string& known : fLeftOut)
        if (known == what)
            return;
    fLeftOut.push_back(what);
}

std::string SwfMovie::LimitPassed() const
{
    if (fTimeline.DepthOverflow())
        return "more than 65,535 depths in use: the format's 16-bit depths are used up";
    if (fTimeline.DistinctCharacters() > 0xFFFF)
        return "more than 65,535 characters: the format's 16-bit ids are used up";
    if (fTimeline.Frames() > 0xFFFF)
        return "more than 65,535 frames";
    return "";
}

// The text is kept in fProblem because the returned pointer needs a string that outlives the call.
const char* SwfMovie::Problem()
{
    fProblem = LimitPassed();
    if (fProblem.empty())
        fProblem = fError;
    return fProblem.c_str();
}

bool SwfMovie::Build(std::vector<uint8_t>& file)
{
    fError.clear();
    if (fTimeline.DepthOverflow()) {
        fError = "more than 65,535 depths in use: the format's 16-bit depths are used up";
        return false;
    }
    fTimeline.FinishPendingFrame();

    SwfBits body;
    SwfBits attributes;
    // From version 8 on the format wants this tag first; all its flags are off.
    attributes.U32(0);
    body.Tag(kTagFileAttributes, attributes);
    SwfBits background;
    background.Bytes(fBackground, 3);
    body.Tag(kTagSetBackgroundColor, background);

    SwfDefiner definer(body);
    const SwfSoundStream* sound = fSound.Get();
    const int32_t soundStart = fSoundStart;
    const float rate = fRate;
    // Turns movie frames into the stream's own block numbers: with a start at frame 5, frame 5
    // writes the head and block 0, frame 7 writes block 2.
    auto soundBlock = [sound, soundStart, rate](int32_t frame, SwfBits& out) {
        if (!sound || frame < soundStart)
            return;
        if (frame == soundStart)
            sound->WriteHead(out, rate);
        sound->WriteBlock(out, frame - soundStart, rate);
    };
    fTimeline.Write(definer, body, soundBlock);
    int32_t frames = fTimeline.Frames();
    // Padding frames still carry sound blocks, so the sound plays on through them.
    for (; frames < fMinFrames; ++frames) {
        soundBlock(frames, body);
        body.Tag(kTagShowFrame, SwfBits());
    }
    body.Tag(kTagEnd, SwfBits());
    // Checked only here because characters get defined while the timeline is written.
    if (definer.Failed()) {
        fError = definer.Error();
        return false;
    }
    if (frames > 0xFFFF) {
        fError = "more than 65,535 frames";
        return false;
    }

    SwfBits head;
    head.Rect(0, SwfTwips(fWidth), 0, SwfTwips(fHeight));
    // The rate is 8.8 fixed point: 12 becomes 3072. NaN and negative rates become 0.
    double fixedRate = std::floor(static_cast<double>(fRate) * 256.0 + 0.5);
    fixedRate = fixedRate < 0 || !(fixedRate == fixedRate) ? 0 : (fixedRate > 65535 ? 65535 : fixedRate);
    head.U16(static_cast<uint32_t>(fixedRate));
    head.U16(static_cast<uint32_t>(frames));

    // Eight bytes: three of signature, one of version, four of length.
    const size_t length = 8 + head.Size() + body.Size();
    if (length > 0xFFFFFFFFu) {
        fError = "the movie is larger than 4 GB";
        return false;
    }
    SwfBits out;
    out.Bytes("FWS", 3);
    out.U8(kVersion);
    out.U32(static_cast<uint32_t>(length));
    out.Append(head);
    // The body is most of the file: copied once, into room made for all of it.
    const std::vector<uint8_t>& start = out.Data();
    const std::vector<uint8_t>& rest = body.Data();
    file.clear();
    file.reserve(length);
    file.insert(file.end(), start.begin(), start.end());
    file.insert(file.end(), rest.begin(), rest.end());
    return true;
}

int32_t SwfMovie::Save(const char* path, int level)
{
    std::vector<uint8_t> file;
    if (!path || !*path) {
        fError = "no file name";
        return -1;
    }
    if (!Build(file))
        return -1;
    level = level < 0 ? 0 : (level > 9 ? 9 : level);
    // compressBound covers the worst case; compress2 then replaces packedSize with the size really
    // used.
    uLongf packedSize = compressBound(static_cast<uLong>(file.size() - 8));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, file.data() + 8, static_cast<uLong>(file.size() - 8), level) != Z_OK) {
        fError = "the movie could not be compressed";
        return -1;
    }
    // CWS marks a compressed body; the length field keeps the uncompressed size.
    file[0] = 'C';
    PlatAtomicFile staged;
    if (!staged.Open(path) || !staged.Write(file.data(), 8) || !staged.Write(packed.data(), packedSize)
        || !staged.Commit()) {
        // The caller names the file; the reason is said as for any file written.
        fError = staged.Failure();
        return -1;
    }
    const size_t written = 8 + packedSize;
    return written > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(written);
}
