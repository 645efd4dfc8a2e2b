/*
 * Holds the float channel and the numbering that sets the noise of such channels apart. The
 * counter and its flag belong to the thread: a NoiseNumbering starts them afresh and its
 * destructor puts the former ones back, so they can nest. InRun does the same for a run on its own
 * thread and also collects the channels, which FollowRuns later numbers again on the splitting
 * thread.
 */
#include "animval.h"

#include <cmath>
#include <cstdint>
#include <new>

#include "qv_iostream.h"

namespace {

// The numbering under way on this thread, if any.
thread_local bool gNumbering = false;
thread_local uint32_t gNextNumber = 0;
// The run whose channels this thread collects, if any.
thread_local NoiseNumbering::RunChannels* gRun = nullptr;

void NumberNext(AnimVal& channel)
{
    // The counter runs on past 255 but only its low byte is kept, so the 257th channel gets 0 like
    // the first.
    channel.fNoiseNumber = uint8_t(gNextNumber++ & 0xFF);
    if (gRun && !gRun->lost) {
        try {
            gRun->channels.push_back(&channel);
        } catch (const std::bad_alloc&) {
            // The list now has a gap: collecting stops, and FollowRuns will answer false.
            gRun->lost = true;
        }
    }
}

} // namespace

float AnimValTraits::NoiseZ(const void* channel, int32_t, float v)
{
    // A void pointer must be cast back to the type it came from, here the numeric base, before
    // going on to AnimVal. Number 8 with value 2 gives 4; a value near zero leaves the number
    // undivided.
    const auto* numeric = static_cast<const AnimNumeric<AnimVal, AnimValTraits>*>(channel);
    float z = float(static_cast<const AnimVal*>(numeric)->fNoiseNumber);
    if (std::fabs(v) > 0.000001f)
        z /= v;
    return z;
}

AnimVal::AnimVal()
    : fNoiseNumber(uint8_t(reinterpret_cast<uintptr_t>(this) & 0xFF))
{
    SetValue(0, 0.0f);
}

AnimVal::~AnimVal() = default;

int32_t AnimVal::ChannelType()
{
    return CHANNEL_VAL;
}

bool AnimVal::ReadKeyValue(QV_IoStream* stream, int32_t index)
{
    float v;
    if (!stream->ReadFloat(v)) {
        CHANNEL_READ_ERROR(stream, ChannelReaderSource(ChannelType()));
        return false;
    }
    fValues[index] = fRanged ? KeepInRange(stream, fRange, v) : v;
    return true;
}

void AnimVal::WriteKeyValue(QV_IoStream* stream, int32_t index)
{
    stream->WriteFloat(fRanged ? float(KeptValue(fRange, fValues[index])) : fValues[index]);
}

NoiseNumbering::NoiseNumbering()
    : fWasActive(gNumbering)
    , fWasNext(gNextNumber)
{
    gNumbering = true;
    gNextNumber = 0;
}

NoiseNumbering::~NoiseNumbering()
{
    gNumbering = fWasActive;
    gNextNumber = fWasNext;
}

bool NoiseNumbering::Active()
{
    return gNumbering;
}

void NoiseNumbering::Number(AnimChannel& channel)
{
    // Every channel record a document reads passes here: the kind's code, not a cast, tells.
    if (!gNumbering || channel.ChannelType() != CHANNEL_VAL)
        return;
    NumberNext(static_cast<AnimVal&>(channel));
}

NoiseNumbering::InRun::InRun(RunChannels* run)
    : fRun(run)
    , fWasActive(gNumbering)
    , fWasNext(gNextNumber)
    , fWasRun(gRun)
{
    // Without a run the thread's state is left alone, and the destructor makes the same test.
    if (!run)
        return;
    gNumbering = true;
    gNextNumber = 0;
    gRun = run;
}

NoiseNumbering::InRun::~InRun()
{
    if (!fRun)
        return;
    gNumbering = fWasActive;
    gNextNumber = fWasNext;
    gRun = fWasRun;
}

bool NoiseNumbering::FollowRuns(const std::vector<RunChannels>& runs)
{
    bool whole = true;
    // A run inside a run collects them again for the outer one's numbering.
    for (const RunChannels& run : runs) {
        // After three channels numbered here, runs of two and one take 3, 4 and 5. A lost run does
        // not end the loop: the channels it did collect are still numbered.
        whole = whole && !run.lost;
        for (AnimVal* channel : run.channels)
            NumberNext(*channel);
    }
    return whole;
}
