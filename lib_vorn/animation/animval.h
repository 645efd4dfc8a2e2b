#pragma once

#include <cstdint>
#include <vector>

#include "animnumeric.h"
#include "field_ranges.h"

// The values of a float channel.
struct AnimValTraits {
    using Key = float;
    using Cached = float;
    static constexpr int32_t kComponents = 1;
    static float Zero() { return 0; }
    static float ToCached(float v) { return v; }
    static float FromCached(float v) { return v; }
    static float Get(float v, int32_t) { return v; }
    static void Put(float& v, int32_t, float c) { v = c; }
    static bool HasNoise(int32_t) { return true; }
    // Noise differs between channels: the third coordinate is the channel's noise number (see
    // AnimVal), scaled down by the value.
    static float NoiseZ(const void* channel, int32_t component, float v);
};

// A keyframed float: widths, curvatures, angles, opacities.
class AnimVal : public AnimNumeric<AnimVal, AnimValTraits> {
public:
    // Channel assignment (AnimKeyed::Assign): scripts assign channel variables.
    AnimVal& operator=(const AnimVal& source)
    {
        Assign(source);
        return *this;
    }

    AnimVal();
    ~AnimVal() override;

    int32_t ChannelType() override;
    // A key beyond the channel's range (KeepValuesIn) is read as the nearest value in it, said at
    // its line when a document file is read, and written so.
    bool ReadKeyValue(QV_IoStream* stream, int32_t index) override;
    void WriteKeyValue(QV_IoStream* stream, int32_t index) override;

    // Declared once, where the channel's owner makes it: the range its keys have.
    void KeepValuesIn(RangedField field)
    {
        fRanged = true;
        fRange = field;
    }
    // A value read for the channel outside its keys (an older record's plain number), kept in
    // the channel's range as a key's value is.
    float KeptRead(QV_IoStream* stream, float value) const
    {
        return fRanged ? KeepInRange(stream, fRange, value) : value;
    }
    // An action of the channel holds the same property: its keys keep the same range.
    void KeepValuesLike(const AnimVal& other)
    {
        fRanged = other.fRanged;
        fRange = other.fRange;
    }

    // The third coordinate of the channel's noise, 0..255: at first the low byte of the
    // channel's address, so that channels differ; then, whenever its whole document is written
    // or read, the channel's place among the float channels written or read before it. A
    // document and every copy read from its saved form then agree channel for channel, and the
    // frames of one export match whichever render thread's copy drew them.
    uint8_t fNoiseNumber;

private:
    bool fRanged = false;
    RangedField fRange = RangedField::kOpacity;
};

// While one lives on a thread, the float channels written or read there are numbered for their
// noise in that order, from 0. A whole document's write and read each hold one.
class NoiseNumbering {
public:
    NoiseNumbering();
    ~NoiseNumbering();
    NoiseNumbering(const NoiseNumbering&) = delete;
    NoiseNumbering& operator=(const NoiseNumbering&) = delete;

    // Gives a float channel its number when a numbering is under way on this thread; any other
    // channel is left alone.
    static void Number(AnimChannel& channel);
    // Whether a numbering is under way on this thread: channels written elsewhere meanwhile
    // would not be numbered in their order.
    static bool Active();

    // The float channels a run of records numbered, written or read on a thread of its own while
    // the thread that split the records numbers: each run counts from 0, and once all are done
    // their channels take the places after those numbered before, run after run (FollowRuns).
    struct RunChannels {
        std::vector<AnimVal*> channels;
        bool lost = false;
    };
    // Numbers the channels of a run while it lives on the run's thread; does nothing given null
    // (no numbering under way where the records were split).
    class InRun {
    public:
        explicit InRun(RunChannels* run);
        ~InRun();
        InRun(const InRun&) = delete;
        InRun& operator=(const InRun&) = delete;

    private:
        RunChannels* fRun;
        bool fWasActive;
        uint32_t fWasNext;
        RunChannels* fWasRun;
    };
    // On the splitting thread once every run is done: numbers the runs' channels in order after
    // those numbered there before. False when a run lost some for want of memory (the numbers
    // are then not those of a write or read in order).
    static bool FollowRuns(const std::vector<RunChannels>& runs);

private:
    bool fWasActive;
    uint32_t fWasNext;
};
