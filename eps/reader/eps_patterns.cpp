// The pattern cells of a flattened drawing, read from its objects before the page that tiles
// them: Ghostscript writes each once, by number, and names it in the page's resources.

#include "eps_patterns.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "eps_inline_image.h"
#include "eps_lzw.h"

namespace {

// A cell's content larger than this is no hatching a drawing tiles: it is left undrawn.
constexpr size_t kMaxCell = size_t(1) << 20;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// The numbers after the key in the dictionary's text (brackets pass); false when fewer than count.
bool Numbers(const std::string& dict, const char* key, double* values, int32_t count)
{
    const std::string name = key;
    size_t at = dict.find(name);
    // A key is a whole name: /BBox is not the start of /BBoxes.
    while (at != std::string::npos && at + name.size() < dict.size() && std::isalnum(static_cast<unsigned char>(dict[at + name.size()])))
        at = dict.find(name, at + 1);
    if (at == std::string::npos)
        return false;
    const char* p = dict.c_str() + at + name.size();
    for (int32_t i = 0; i < count; i++) {
        while (*p && (IsSpace(*p) || *p == '['))
            p++;
        char* end = nullptr;
        values[i] = std::strtod(p, &end);
        if (end == p || !std::isfinite(values[i]))
            return false;
        p = end;
    }
    return true;
}

// The stream's bytes through the filters the dictionary names; false for a filter not read here.
bool Decode(const std::string& dict, const std::string& data, std::string& text)
{
    const size_t filter = dict.find("/Filter");
    std::vector<std::string> filters;
    if (filter != std::string::npos) {
        size_t at = filter + 7;
        while (at < dict.size() && (IsSpace(dict[at]) || dict[at] == '['))
            at++;
        // One name, or an array of them.
        const bool array = dict.find_first_not_of(" \t\r\n", filter + 7) != std::string::npos
            && dict[dict.find_first_not_of(" \t\r\n", filter + 7)] == '[';
        while (at < dict.size() && dict[at] == '/') {
            size_t end = at + 1;
            while (end < dict.size() && std::isalnum(static_cast<unsigned char>(dict[end])))
                end++;
            filters.push_back(dict.substr(at + 1, end - at - 1));
            at = end;
            if (!array)
                break;
            while (at < dict.size() && IsSpace(dict[at]))
                at++;
        }
    }
    std::vector<uint8_t> bytes(data.begin(), data.end());
    for (const std::string& name : filters) {
        std::vector<uint8_t> out;
        if (name == "ASCII85Decode" || name == "A85") {
            if (!EPSFromAscii85(std::string(bytes.begin(), bytes.end()), out))
                return false;
        } else if (name == "LZWDecode" || name == "LZW") {
            if (!EPSFromLZW(bytes, out, kMaxCell))
                return false;
        } else {
            return false;
        }
        bytes.swap(out);
    }
    if (bytes.size() > kMaxCell)
        return false;
    text.assign(bytes.begin(), bytes.end());
    return true;
}

// The number of the object whose "obj" stands at the position, or -1.
int64_t ObjectNumber(const std::string& file, size_t obj)
{
    // "N 0 obj" at the start of a line.
    size_t at = obj;
    while (at > 0 && IsSpace(file[at - 1]))
        at--;
    if (at == 0 || file[at - 1] != '0')
        return -1;
    at--;
    size_t digits = at;
    while (digits > 0 && IsSpace(file[digits - 1]))
        digits--;
    size_t start = digits;
    while (start > 0 && std::isdigit(static_cast<unsigned char>(file[start - 1])))
        start--;
    if (start == digits || digits - start > 9 || (start > 0 && !IsSpace(file[start - 1])))
        return -1;
    return std::atoll(file.substr(start, digits - start).c_str());
}

// The indices of the tiles along one axis whose cells, from boxLow to boxHigh past their place,
// reach between low and high. The ends are taken outward: a tile too many is cut away by the
// clip, a tile too few is a gap along the area's edge.
void TileIndices(double step, double boxLow, double boxHigh, double low, double high, double& first, double& last)
{
    const double a = (low - std::max(boxLow, boxHigh)) / step, b = (high - std::min(boxLow, boxHigh)) / step;
    first = std::floor(std::min(a, b));
    last = std::ceil(std::max(a, b));
}

} // namespace

EPSTileSpan EPSPatternTiles(const EPSPattern& pattern, const double low[2], const double high[2])
{
    EPSTileSpan span;
    if (!(pattern.xStep != 0) || !(pattern.yStep != 0) || !(low[0] <= high[0]) || !(low[1] <= high[1]))
        return span;
    TileIndices(pattern.xStep, pattern.box[0], pattern.box[2], low[0], high[0], span.firstX, span.lastX);
    TileIndices(pattern.yStep, pattern.box[1], pattern.box[3], low[1], high[1], span.firstY, span.lastY);
    if (!std::isfinite(span.Count()))
        span = EPSTileSpan {};
    return span;
}

std::map<std::string, EPSPattern> ReadEPSPatterns(const std::string& file)
{
    std::map<int64_t, EPSPattern> byNumber;
    for (size_t obj = file.find(" obj"); obj != std::string::npos; obj = file.find(" obj", obj + 4)) {
        const int64_t number = ObjectNumber(file, obj + 1);
        if (number < 0)
            continue;
        const size_t open = obj + 4;
        const size_t ends = file.find("endobj", open);
        const size_t stream = file.find("stream", open);
        if (ends == std::string::npos || stream == std::string::npos || stream > ends)
            continue;
        const std::string dict = file.substr(open, stream - open);
        if (dict.find("/Pattern") == std::string::npos || dict.find("/PatternType") == std::string::npos)
            continue;
        double type = 0, paint = 0;
        EPSPattern pattern;
        if (!Numbers(dict, "/PatternType", &type, 1) || type != 1 || !Numbers(dict, "/PaintType", &paint, 1)
            || !Numbers(dict, "/BBox", pattern.box, 4) || !Numbers(dict, "/XStep", &pattern.xStep, 1)
            || !Numbers(dict, "/YStep", &pattern.yStep, 1) || !(pattern.xStep != 0) || !(pattern.yStep != 0))
            continue;
        Numbers(dict, "/Matrix", pattern.matrix, 6);
        pattern.uncoloured = paint == 2;
        size_t data = stream + 6;
        if (data < file.size() && file[data] == '\r')
            data++;
        if (data < file.size() && file[data] == '\n')
            data++;
        const size_t end = file.find("endstream", data);
        if (end == std::string::npos || end > ends || !Decode(dict, file.substr(data, end - data), pattern.cell))
            continue;
        byNumber[number] = std::move(pattern);
    }
    std::map<std::string, EPSPattern> named;
    if (byNumber.empty())
        return named;
    // The names resources give them: "/R6 6 0 R".
    for (size_t ref = file.find(" 0 R"); ref != std::string::npos; ref = file.find(" 0 R", ref + 4)) {
        size_t start = ref;
        while (start > 0 && std::isdigit(static_cast<unsigned char>(file[start - 1])))
            start--;
        if (start == ref || ref - start > 9)
            continue;
        const auto found = byNumber.find(std::atoll(file.substr(start, ref - start).c_str()));
        if (found == byNumber.end())
            continue;
        size_t nameEnd = start;
        while (nameEnd > 0 && IsSpace(file[nameEnd - 1]))
            nameEnd--;
        size_t nameStart = nameEnd;
        while (nameStart > 0 && file[nameStart - 1] != '/' && !IsSpace(file[nameStart - 1]) && file[nameStart - 1] != '<')
            nameStart--;
        if (nameStart == 0 || file[nameStart - 1] != '/' || nameStart == nameEnd)
            continue;
        named[file.substr(nameStart, nameEnd - nameStart)] = found->second;
    }
    return named;
}
