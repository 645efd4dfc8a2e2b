/*
 * Exercises a point tracker on synthetic noise: a picture and a shifted copy of it are handed to
 * one tracking step, so the right answer is known to the pixel. Each tracking test keys a
 * position, restarts the point there, and only then steps to the following frame, checking
 * position, loss flag and keys. The remaining tests cover which keys a restart deletes and how a
 * point is written to and read from its text record, including radii out of range.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "interpsetting.h"
#include "qv_baseimage.h"
#include "qv_memstream.h"
#include "tracking_limits.h"
#include "tracking_point.h"
#include "vorn_test_support.h"

namespace {

constexpr int32_t kSize = 96;

// A hash of the coordinates, not a random generator, so the same arguments give the same byte on
// every call. Negative coordinates wrap to large unsigned values, so the strip a shift uncovers is
// filled with noise too instead of a flat border.
uint8_t Texture(int32_t x, int32_t y, int32_t c)
{
    uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(c) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return uint8_t(h >> 24);
}

// A picture of noise, and the same picture moved by (dx, dy).
struct MovedPicture {
    // What previous shows at (x, y), current shows at (x + dx, y + dy). With dx = 5, the pixel at
    // 53 in current samples column 48, so a point at 48 should be found at 53.
    MovedPicture(int32_t dx, int32_t dy)
    {
        previous.Allocate(kSize, kSize, 32);
        current.Allocate(kSize, kSize, 32);
        for (int32_t y = 0; y < kSize; y++) {
            for (int32_t x = 0; x < kSize; x++) {
                uint8_t* p = previous.buffer.pixels + y * previous.buffer.rowBytes + x * 4;
                uint8_t* q = current.buffer.pixels + y * current.buffer.rowBytes + x * 4;
                for (int32_t c = 0; c < 3; c++) {
                    p[c] = Texture(x, y, c);
                    q[c] = Texture(x - dx, y - dy, c);
                }
                p[3] = q[3] = 255;
            }
        }
    }
    QV_BaseImage previous;
    QV_BaseImage current;
};

// A point keyed at (x, y) and started at frame 1, as the image layer adds one.
void StartAt(TrackingPoint& point, float x, float y)
{
    // The key has to exist before Restart, which takes the current position from it.
    point.fAnimPos.SetValue(1, QV_Vector2 { x, y });
    point.Restart(1);
}

} // namespace

// The reach is lopsided: -16 is found but 16 is one pixel too far. Beyond the reach the point
// settles on a wrong place, yet it is not marked lost and still gets its key.
TEST(TrackingPoint, SearchReachesSixteenBackAndFifteenOn)
{
    const struct {
        int32_t dx, dy;
        bool exact;
    } cases[] = { { -16, 0, true }, { 15, 0, true }, { 0, -16, true }, { 0, 15, true }, { 16, 0, false },
        { 0, 16, false }, { 3, -2, true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + ", " + std::to_string(c.dy));
        MovedPicture picture(c.dx, c.dy);
        TrackingPoint point(1);
        StartAt(point, 48, 48);
        point.TrackFrame(2, picture.current.buffer, picture.previous.buffer);
        EXPECT_EQ(point.fCurPos.x == 48 + c.dx && point.fCurPos.y == 48 + c.dy, c.exact)
            << point.fCurPos.x << ", " << point.fCurPos.y;
        EXPECT_FALSE(point.fLost);
        EXPECT_TRUE(point.fAnimPos.HasKey(2));
        EXPECT_EQ(point.fLastTrackedFrame, 2);
    }
}

// Every jump here lies within the search reach, so it is the velocity that decides. At velocity 1
// a jump of 5 is kept and 6 is lost; at velocity 3 a jump of -9 is kept and -11 is lost.
TEST(TrackingPoint, JumpsAgainstTheMotionAreLosses)
{
    const struct {
        float velocity;
        int32_t jump;
        bool lost;
    } cases[] = { { 1, 6, true }, { 1, 5, false }, { 3, -11, true }, { 3, -9, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.jump) + " after " + std::to_string(c.velocity));
        MovedPicture picture(c.jump, 0);
        TrackingPoint point(1);
        StartAt(point, 48, 48);
        // Set after StartAt so that the restart cannot overwrite it.
        point.fVelocity[0] = c.velocity;
        point.TrackFrame(2, picture.current.buffer, picture.previous.buffer);
        EXPECT_EQ(point.fLost, c.lost);
        // A lost step keys nothing and leaves the point where it was.
        EXPECT_EQ(point.fAnimPos.HasKey(2), !c.lost);
        EXPECT_EQ(point.fCurPos.x, c.lost ? 48 : 48 + c.jump);
    }
}

TEST(TrackingPoint, HandKeysAreTakenAndLeavingThePictureKeysFarAhead)
{
    MovedPicture picture(5, 0);
    TrackingPoint point(1);
    StartAt(point, 48, 48);
    // The picture moved by 5, so a search would give 53. The key already on frame 2 wins instead,
    // its fractions dropped: 40.7 becomes 40.
    point.fAnimPos.SetValue(2, QV_Vector2 { 40.7f, 30.2f });
    point.TrackFrame(2, picture.current.buffer, picture.previous.buffer);
    EXPECT_EQ(point.fCurPos.x, 40);
    EXPECT_EQ(point.fCurPos.y, 30);
    EXPECT_FLOAT_EQ(point.fScore, 0);
    // Steps only follow the last tracked frame.
    point.TrackFrame(4, picture.current.buffer, picture.previous.buffer);
    EXPECT_EQ(point.fLastTrackedFrame, 2);

    MovedPicture away(-6, 0);
    TrackingPoint edge(1);
    // Three pixels from the left edge, a move of -6 ends at -3, outside the picture. The extra key
    // sits 1000 frames after the step, at 2 + 1000, and lies further out still, so the animated
    // position keeps moving away.
    StartAt(edge, 3, 48);
    edge.TrackFrame(2, away.current.buffer, away.previous.buffer);
    EXPECT_EQ(edge.fCurPos.x, -3);
    EXPECT_TRUE(edge.fLost);
    ASSERT_TRUE(edge.fAnimPos.HasKey(1002));
    EXPECT_LT(edge.fAnimPos.GetValue(1002).x, -3);
    // Lost points wait for a restart.
    edge.TrackFrame(3, away.current.buffer, away.previous.buffer);
    EXPECT_EQ(edge.fLastTrackedFrame, 2);
}

TEST(TrackingPoint, RestartDeletesTrackedKeysUpToTheNextRestartKey)
{
    // A restart key is recognised by its interpolation, so the outcome is checked under both
    // default modes.
    for (const int32_t defaultMode : { INTERP_SMOOTH, INTERP_LINEAR }) {
        SCOPED_TRACE(defaultMode);
        PrefOverride prefs({ { "DefaultInterp", defaultMode } });
        TrackingPoint point(1);
        for (int32_t f = 11; f <= 40; f++)
            point.fAnimPos.SetValue(f, QV_Vector2 { float(f), 0 });
        // Marks frame 30 as an earlier restart: deletion from frame 10 stops there, taking 11 to
        // 29 and sparing 30 to 40.
        point.fAnimPos.SetKeyInterp(30, INTERP_LINEAR, -1, -1);
        point.fAnimPos.SetValue(10, QV_Vector2 { 7.5f, -2.5f });
        point.Restart(10);
        for (int32_t f = 11; f < 30; f++)
            EXPECT_FALSE(point.fAnimPos.HasKey(f)) << f;
        for (int32_t f = 30; f <= 40; f++)
            EXPECT_TRUE(point.fAnimPos.HasKey(f)) << f;
        EXPECT_TRUE(TrackingPoint::IsRestartKey(point.fAnimPos.GetKeyInterp(10)));
        // Restart rounds halves away from zero, 7.5 to 8 and -2.5 to -3, unlike the hand key taken
        // by TrackFrame above.
        EXPECT_EQ(point.fCurPos.x, 8);
        EXPECT_EQ(point.fCurPos.y, -3);
        EXPECT_EQ(point.StartFrame(), 10);
    }
}

TEST(TrackingPoint, RecordRoundTripsWithTheCompareRadiusTwice)
{
    TrackingPoint point(5);
    point.SetName("Eye \"left\"");
    point.fCompareRadius = 6;
    point.fSearchRadius = 20;
    point.fLastFrame = 300;
    point.fSelected = true;
    point.fAnimPos.SetValue(5, QV_Vector2 { 12, 34 });
    point.Restart(5);
    // Differs from the key at (12, 34), so mixing up the two positions would show in the text. It
    // must follow Restart, which sets this field.
    point.fCurPos = { 13, 35 };
    QV_MemStream out;
    out.Open(0);
    point.WriteRecord(&out);
    const std::string text = StreamText(out);
    EXPECT_EQ(text.substr(0, text.find('\n')), "\"Eye \"\"left\"\"\" 6 20 300 true 6 true 5 5 5 12 34 13 35 12 34");

    QV_MemStream in;
    FillStream(in, text);
    // Built with another frame and no name, so whatever matches below came from the record.
    TrackingPoint back(0);
    ASSERT_TRUE(back.ReadRecord(&in));
    EXPECT_EQ(back.Name(), QV_String("Eye \"left\""));
    QV_MemStream again;
    again.Open(0);
    back.WriteRecord(&again);
    // Compares the whole text, including whatever follows the first line checked above.
    EXPECT_EQ(StreamText(again), text);

    // Names of any length read back whole.
    const std::string longName(400, 'n');
    back.SetName(longName.c_str());
    QV_MemStream named;
    named.Open(0);
    back.WriteRecord(&named);
    QV_MemStream namedIn;
    FillStream(namedIn, StreamText(named));
    TrackingPoint longBack(0);
    ASSERT_TRUE(longBack.ReadRecord(&namedIn));
    EXPECT_EQ(longBack.Name().CString(), longName);
}

// The window the tracker compares is bounded whatever the field holds: the largest radius taken
// tracks on a small picture, and one near 2^31 (which once asked for 16 GB of weights) tracks
// as that one does.
TEST(TrackingPoint, TheCompareWindowStaysWithinTheLargestRadius)
{
    MovedPicture picture(2, 1);
    QV_Point found[2];
    const int32_t radii[] = { kMaxCompareRadius, INT32_MAX };
    for (int i = 0; i < 2; i++) {
        TrackingPoint point(1);
        StartAt(point, 48, 48);
        point.fCompareRadius = radii[i];
        // Keeps the search small while still reaching the shift of (2, 1).
        point.fSearchRadius = 3;
        point.TrackFrame(2, picture.current.buffer, picture.previous.buffer);
        EXPECT_EQ(point.fLastTrackedFrame, 2) << radii[i];
        found[i] = point.fCurPos;
    }
    // The two runs are held to each other, not to the true position (50, 49).
    EXPECT_EQ(found[1].x, found[0].x);
    EXPECT_EQ(found[1].y, found[0].y);
}

// A record holding a radius beyond (a file, or a build that took any) reads as the tracker
// takes it, said once at its line.
TEST(TrackingPoint, ARecordedRadiusBeyondReadsInRange)
{
    // The compare radius is held to 0 to 511 and the search radius to 0 to 1000000. Negative
    // values become 0, and the limits themselves pass unchanged.
    const struct {
        const char* compare;
        const char* search;
        int32_t keptCompare, keptSearch;
    } cases[] = { { "2147483647", "16", 511, 16 }, { "-4", "-9", 0, 0 }, { "511", "1000000", 511, 1000000 },
        { "7", "2000000000", 7, 1000000 } };
    TrackingPoint written(0);
    written.SetName("p");
    written.fCompareRadius = 6;
    written.fSearchRadius = 20;
    QV_MemStream out;
    out.Open(0);
    written.WriteRecord(&out);
    const std::string record = StreamText(out);
    const std::string head = "\"p\" 6 20 ";
    ASSERT_EQ(record.substr(0, head.size()), head);
    // The compare radius stands in the record twice. The search starts after the head to find the
    // second copy, whose value 6 was chosen above.
    const size_t second = record.find(" 6 ", head.size());
    ASSERT_NE(second, std::string::npos);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.compare) + " " + c.search);
        // Splices the case's numbers into a genuine record, replacing both copies of the compare
        // radius so that they agree. The fields between are kept as written, and the 3 skips the
        // old " 6 " with its spaces.
        const std::string text = std::string("\"p\" ") + c.compare + " " + c.search + " "
            + record.substr(head.size(), second - head.size()) + " " + c.compare + " "
            + record.substr(second + 3);
        QV_MemStream in;
        FillStream(in, text);
        TrackingPoint point(0);
        ASSERT_TRUE(point.ReadRecord(&in));
        EXPECT_EQ(point.fCompareRadius, c.keptCompare);
        EXPECT_EQ(point.fSearchRadius, c.keptSearch);
    }
}
