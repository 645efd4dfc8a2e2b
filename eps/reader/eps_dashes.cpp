// Dashed lines drawn as their dashes: each a short open line of its own, stroked as the line is,
// so that its ends are capped as PostScript caps every dash.

#include "eps_dashes.h"

#include <cmath>
#include <cstdlib>

namespace {

// What a dash of no length is drawn as (in points): too short to see, long enough to have two
// ends for its caps.
constexpr float kDot = 0.1f;

float Length(const QV_Vector2& a, const QV_Vector2& b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

// Where along the pattern a line has come: the length it is in, whether that is a dash or a
// gap, and how much of it is left.
struct Place {
    const EPSDashPattern& pattern;
    float scale;
    size_t k = 0;
    bool on = true;
    double left = double(pattern.lengths[0]) * scale;

    void Next()
    {
        k = (k + 1) % pattern.lengths.size();
        on = !on;
        left = double(pattern.lengths[k]) * scale;
    }
};

// The length of one round of the pattern: with an odd number of lengths the dashes and gaps
// trade places on each round, so it takes two.
double Period(const EPSDashPattern& pattern, float scale)
{
    double period = 0;
    for (const float v : pattern.lengths)
        period += double(v) * scale;
    if (pattern.lengths.size() % 2 == 1)
        period *= 2;
    return period;
}

// Where in the pattern a subpath starts: the phase taken off it.
Place StartOfSubpath(const EPSDashPattern& pattern, float scale, double period)
{
    Place place { pattern, scale };
    double phase = std::fmod(double(pattern.phase) * scale, period);
    if (phase < 0)
        phase += period;
    while (phase > 0) {
        if (phase < place.left) {
            place.left -= phase;
            break;
        }
        phase -= place.left;
        place.Next();
    }
    return place;
}

} // namespace

bool EPSReadDashPattern(const std::string& token, EPSDashPattern& pattern)
{
    const size_t open = token.rfind('[');
    const size_t close = open == std::string::npos ? open : token.find(']', open);
    if (close == std::string::npos)
        return false;
    EPSDashPattern read;
    const char* at = token.c_str() + open + 1;
    const char* end = token.c_str() + close;
    double sum = 0;
    while (true) {
        while (at < end && (*at == ' ' || *at == '\t' || *at == '\r' || *at == '\n'))
            at++;
        if (at >= end)
            break;
        char* past = nullptr;
        const float v = std::strtof(at, &past);
        if (past == at || past > end || !std::isfinite(v) || v < 0)
            return false;
        read.lengths.push_back(v);
        sum += double(v);
        at = past;
    }
    char* past = nullptr;
    read.phase = std::strtof(end + 1, &past);
    if (past == end + 1 || !std::isfinite(read.phase))
        return false;
    if (!read.lengths.empty() && !(sum > 0))
        return false;
    pattern = read;
    return true;
}

bool EPSDashRuns(const EPSSubpath& subpath, bool closed, const EPSDashPattern& pattern, float scale,
    size_t maxDashes, std::vector<std::vector<QV_Vector2>>& runs)
{
    runs.clear();
    const std::vector<QV_Vector2>& points = subpath.points;
    if (pattern.lengths.empty() || points.size() < 2 || !(scale > 0) || !std::isfinite(scale))
        return false;
    const double period = Period(pattern, scale);
    double total = 0;
    const size_t last = closed ? points.size() : points.size() - 1;
    for (size_t i = 0; i < last; i++)
        total += double(Length(points[i], points[(i + 1) % points.size()]));
    if (!(period > 0) || total / period * double(pattern.lengths.size() + 1) > double(maxDashes))
        return false;

    Place place = StartOfSubpath(pattern, scale, period);
    std::vector<QV_Vector2> run;
    // A dash of no length (its run one point over again) is a dot: a line just long enough to
    // have ends.
    auto finish = [&runs, &run](const QV_Vector2& along) {
        if (run.size() == 2 && Length(run.front(), run.back()) <= 0)
            run.back() = run.front() + along * kDot;
        if (run.size() >= 2)
            runs.push_back(run);
        run.clear();
    };
    QV_Vector2 along {};
    for (size_t i = 0; i < last; i++) {
        const QV_Vector2 a = points[i];
        const QV_Vector2 b = points[(i + 1) % points.size()];
        const double length = double(Length(a, b));
        if (!(length > 0))
            continue;
        along = (b - a) * float(1.0 / length);
        double at = 0;
        if (place.on && run.empty())
            run.push_back(a);
        // Each turn of the pattern that falls on this line ends a dash or starts one (one that
        // starts at the line's end is the next line's, or a dot there).
        while (length - at >= place.left) {
            at += place.left;
            run.push_back(a + along * float(at));
            if (place.on)
                finish(along);
            place.Next();
            if (!place.on)
                run.clear();
        }
        place.left -= length - at;
        if (place.on && Length(run.back(), b) > 0)
            run.push_back(b);
    }
    finish(along);
    return true;
}
