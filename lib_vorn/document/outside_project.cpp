/*
 * Fits project settings from outside into the document's field ranges and collects a line for each
 * change. Kept handles one value at a time; SetOutsideProject sends each setting through it, then
 * checks the end frame against the start before setting both. The lines come out in the order the
 * settings are handled.
 */
#include "outside_project.h"

#include "field_ranges.h"
#include "vorndoc.h"

namespace {

// The value kept in the field's range; when it had to change, a line saying so.
double Kept(std::vector<std::string>& said, RangedField field, double value, const std::string& source)
{
    const double kept = KeptValue(field, value);
    // int32_t and float widen to double exactly, so equality means the range left the value alone.
    if (kept == value)
        return value;
    std::string words = BeyondRangeWords(field, value);
    const std::string what = RangeOf(field).what;
    words.insert(what.size(), " of " + source);
    said.push_back(words + "; it is set to " + ShownValue(kept));
    return kept;
}

} // namespace

std::vector<std::string> SetOutsideProject(
    VornDoc& doc, const OutsideProject& values, const std::string& source)
{
    std::vector<std::string> said;
    const int32_t width = int32_t(Kept(said, RangedField::kDocumentSide, values.width, source));
    const int32_t height = int32_t(Kept(said, RangedField::kDocumentSide, values.height, source));
    doc.SetShape(width, height);
    doc.SetFps(float(Kept(said, RangedField::kFrameRate, values.fps, source)));
    const int32_t start = int32_t(Kept(said, RangedField::kPlayFrame, values.start, source));
    int32_t end = int32_t(Kept(said, RangedField::kPlayFrame, values.end, source));
    // Judged on the kept values, not those passed in. If start 50 with end 20 is refused, the
    // start stands and the end becomes 0.
    if (!PlayEndKept(start, end)) {
        said.push_back("the end frame " + std::to_string(end) + " of " + source
            + " is before the start frame " + std::to_string(start)
            + "; it is set to 0 (up to the last key)");
        end = 0;
    }
    doc.SetStartFrame(start);
    doc.SetEndFrame(end);
    return said;
}
