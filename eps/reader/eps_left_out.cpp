// What an EPS import left out, said once: a file that looks imported but lost its text, its
// pictures or the shapes drawn by its own procedures would otherwise pass for a whole drawing.

#include "eps_left_out.h"

#include "eps_import.h"
#include "qv_alert.h"
#include "qv_app.h"

namespace {

// gEPSAlert starts out pointing here, so the parameters must stay those of that pointer. The three
// lines go to the application's warning alert with OK as its single button.
void DefaultAlert(const char* line1, const char* line2, const char* line3)
{
    Alert(nullptr, ALERT_WARNING, line1, line2, line3, Localize("/Strings/OK=OK"), nullptr, nullptr);
}

// Names beyond these are counted, not listed: the alert stays a few lines long.
constexpr size_t kListedNames = 6;

// The separator goes in only when the list already holds something, so no list begins or ends with
// a comma: "images", then "text", gives "images, text".
void Join(std::string& list, const char* item)
{
    if (!list.empty())
        list += ", ";
    list += item;
}

} // namespace

// A replaceable pointer: whatever is set here receives the lines instead, and null silences Tell
// altogether. Several of the strings passed are temporaries that live only until the call returns,
// so a replacement that keeps the text must copy it.
void (*gEPSAlert)(const char* line1, const char* line2, const char* line3) = DefaultAlert;

// Sorts one word by its meaning. Images, text, clips and dashes only set flags and return; Unread
// words go on to the list of names at the end; meanings without a case here leave no trace.
void EPSLeftOut::Note(EPSName meaning, const std::string& word)
{
    switch (meaning) {
    case EPSName::Image:
        // Tested before the announced areas, so a mask that stands between NotePictureArea and its
        // picture does not use up the announcement.
        if (word == "imagemask") {
            fMasks = true;
            return;
        }
        // Each announcement covers one call: after a single NotePictureArea, the first picture
        // noted counts as an area and the second as an image of the file's own.
        if (fAreasAhead > 0) {
            fAreasAhead--;
            fPictureAreas = true;
            fFallbackPictures = true;
            return;
        }
        // An image alone does not make NeedsInterpreter true, but a picture drawn under a name
        // outside this list does, through fImageProcedures.
        fImages = true;
        // A file's own procedure that draws a picture may draw a mask, or more beside it.
        fImageProcedures = fImageProcedures
            || (word != "image" && word != "colorimage" && word != "BI" && word != "ID" && word != "EI" && word != "Do");
        return;
    case EPSName::Text:
        fText = true;
        return;
    case EPSName::Clip:
        fClipping = true;
        return;
    case EPSName::Dash:
        fDashes = true;
        return;
    case EPSName::Unread:
        // This case breaks where the others return: shfill marks a gradient and is still listed by
        // name below, which also makes NeedsInterpreter true.
        fPictureAreas = fPictureAreas || word == "shfill";
        break;
    default:
        return;
    }
    // A word already listed is not added again, however often the file uses it.
    for (const std::string& name : fNames)
        if (name == word)
            return;
    if (fNames.size() < kListedNames)
        fNames.push_back(word);
    else
        fMoreNames++;
}

// The order of the kinds is fixed here, not by the file. Clips, dashes, bevels and the like are
// missing on purpose, since they are drawn after all and belong to Changed; picture areas have a
// sentence of their own.
std::string EPSLeftOut::Kinds(bool unpainted) const
{
    std::string list;
    if (fImages)
        Join(list, Localize("/File/ImportEPS/LeftImages=images"));
    if (fMasks)
        Join(list, Localize("/File/ImportEPS/LeftMasks=marks drawn as bitmap masks (such as bitmap characters)"));
    if (fText)
        Join(list, Localize("/File/ImportEPS/LeftText=text"));
    if (fUndrawnPatterns)
        Join(list, Localize("/File/ImportEPS/LeftPatterns=pattern fills, whole or in part (where no tile of theirs is drawn, the area keeps the colour under it)"));
    if (unpainted)
        Join(list, Localize("/File/ImportEPS/LeftUnpainted=paths painted by operators it does not read"));
    return list;
}

std::string EPSLeftOut::Changed() const
{
    std::string list;
    if (fDashes)
        Join(list, Localize("/File/ImportEPS/ChangedDashes=dashed lines solid"));
    if (fBevels)
        Join(list, Localize("/File/ImportEPS/ChangedBevels=bevelled corners round"));
    if (fSpotColours)
        Join(list, Localize("/File/ImportEPS/ChangedSpotColours=spot colours as grey"));
    if (fPatterns)
        Join(list, Localize("/File/ImportEPS/ChangedPatterns=lines stroked with a pattern in one colour"));
    // What such a clip would have cut away is drawn: the drawing shows more than it should, not less.
    if (fClipping)
        Join(list, Localize("/File/ImportEPS/ChangedClipping=what a clip of too many edges cuts away"));
    // Must come before the opening words are added: callers take an empty result to mean that
    // nothing was drawn otherwise.
    if (list.empty())
        return list;
    return Localize("/File/ImportEPS/Changed=Celvane drew ") + list + ".";
}

// fFallbackPictures is set only together with fPictureAreas, so the first test settles whether
// there is a sentence and the second only which one.
std::string EPSLeftOut::PictureAreas() const
{
    if (!fPictureAreas)
        return std::string();
    // The alert's first line names the file already. A gradient of the file's own (shfill, a
    // shading pattern) is no picture of it, whatever Ghostscript writes for it.
    if (!fFallbackPictures)
        return Localize("/File/ImportEPS/LeftGradients=The gradients were left out.");
    return Localize("/File/ImportEPS/LeftPictureAreas=The transparent areas and gradients, which the file holds as pictures, "
                    "were left out.");
}

// With eight different words, each noted once, six are listed and the line ends in "and 2 more".
// No full stop is added, as TellHow puts its own after it.
std::string EPSLeftOut::Operators() const
{
    if (fNames.empty())
        return std::string();
    std::string names;
    for (const std::string& name : fNames)
        Join(names, name.c_str());
    std::string line = Localize("/File/ImportEPS/LeftOperators=the operators it does not read: ") + names;
    if (fMoreNames > 0)
        line.append(" ").append(Localize("/File/ImportEPS/LeftMore=and")).append(" ").append(std::to_string(fMoreNames))
            .append(" ").append(Localize("/File/ImportEPS/LeftMoreNames=more"));
    return line;
}

std::string EPSFileName(const std::string& path)
{
    if (path.empty())
        return std::string();
    // Without a slash find_last_of gives npos, and adding 1 wraps it to 0, so the whole path is
    // taken. For "art/a.eps" the slash is at 3 and the copy starts at 4.
    return std::string("\"").append(path, path.find_last_of('/') + 1).append("\"");
}

// A null line counts as empty, and a line holding none of the four phrases comes back unchanged.
std::string EPSNameTheFile(const char* line, const std::string& name)
{
    std::string said = line ? line : "";
    if (name.empty())
        return said;
    // The phrases are tried in this order, wherever they stand in the line, and the first one
    // found is replaced once. "Part of this drawing was skipped." becomes: Part of "a.eps" was
    // skipped.
    for (const char* words : { "this file", "This file", "this drawing", "This drawing" }) {
        const size_t at = said.find(words);
        if (at != std::string::npos)
            return said.replace(at, std::string(words).size(), name);
    }
    return said;
}

// Picks one alert at most, from the worst outcome to the mildest: no points, points without
// shapes, only areas missing, nothing missing, parts missing. The early returns keep a second
// alert from following.
void EPSLeftOut::Tell(bool gotPoints, bool gotShapes, bool unpainted, const std::string& name) const
{
    if (!gEPSAlert)
        return;
    // Unpainted paths are named only beside painted ones; when no shape came in, the alert for
    // that case says so itself.
    const std::string kinds = Kinds(gotShapes && unpainted);
    const std::string operators = Operators();
    // The kinds on one line, the operators on the next (or alone, when no kind was left out).
    const std::string first = kinds.empty() ? operators : kinds;
    // An empty first therefore means that neither kinds nor operators were left out, and the tests
    // below rely on that without looking at second.
    const std::string second = kinds.empty() ? std::string() : operators;
    // Any reading but the reader's own is always reported, even when nothing was left out: each
    // branch of TellHow raises an alert.
    if (fHow != EPSHow::kItself) {
        TellHow(gotPoints, gotShapes, first, second, name);
        return;
    }
    const std::string areas = PictureAreas();
    // The second line gives the likeliest reason: the areas if they are all that was noted, what
    // kinds of file can be read if nothing was noted, otherwise what was left out.
    if (!gotPoints) {
        if (first.empty() && !areas.empty())
            gEPSAlert(EPSNameTheFile(Localize("/File/ImportEPS/Nothing1=Nothing could be imported from this file."), name).c_str(),
                areas.c_str(), "");
        else if (first.empty())
            gEPSAlert(EPSNameTheFile(Localize("/File/ImportEPS/Nothing1=Nothing could be imported from this file."), name).c_str(),
                Localize("/File/ImportEPS/Nothing2=Celvane reads the paths of Illustrator files (version 8 or earlier) and of EPS"),
                Localize("/File/ImportEPS/Nothing3=files drawn with moveto, lineto and curveto or m, l and c, outside any prolog."));
        else
            gEPSAlert(EPSNameTheFile(Localize("/File/ImportEPS/Nothing1=Nothing could be imported from this file."), name).c_str(),
                (Localize("/File/ImportEPS/NothingLeft=Celvane left out ") + first).c_str(), second.c_str());
        return;
    }
    if (!gotShapes) {
        gEPSAlert(EPSNameTheFile(Localize("/File/ImportEPS/NoShapes1=The paths of this file were imported as curves without shapes:"), name).c_str(),
            Localize("/File/ImportEPS/NoShapes2=none of them is filled or stroked by an operator Celvane reads"),
            first.empty()
                ? Localize("/File/ImportEPS/NoShapes3=(f, s, b or p, fill or stroke after the path).")
                : (Localize("/File/ImportEPS/NoShapesLeft=and it left out ") + first + (second.empty() ? "" : "; ") + second)
                      .c_str());
        return;
    }
    // What came in drawn otherwise than the file draws it is no part skipped: said on its own.
    const std::string changed = Changed();
    if (first.empty() && !areas.empty()) {
        gEPSAlert(EPSNameTheFile(Localize("/File/ImportEPS/SkippedAreas=Part of this drawing was skipped."), name).c_str(),
            areas.c_str(), changed.c_str());
        return;
    }
    // A file read whole and drawn as it stands ends here without an alert.
    if (first.empty()) {
        if (!changed.empty())
            gEPSAlert(EPSNameTheFile(Localize("/File/ImportEPS/Otherwise=This drawing came in, some of it drawn otherwise:"), name).c_str(),
                changed.c_str(), "");
        return;
    }
    // Operators, areas and changes share the last line. A space goes in only between two parts
    // that both have text, so an empty part leaves no gap.
    std::string last = second;
    for (const std::string& sentence : { areas, changed })
        last += (last.empty() || sentence.empty() ? "" : " ") + sentence;
    gEPSAlert(EPSNameTheFile(Localize("/File/ImportEPS/Skipped=Part of this drawing was skipped: Celvane left out"), name).c_str(), first.c_str(),
        last.c_str());
}

// Here kinds and operators are joined into one sentence, which leaves a line of the alert free for
// how the drawing was read.
void EPSLeftOut::TellHow(bool gotPoints, bool gotShapes, const std::string& first, const std::string& second,
    const std::string& name) const
{
    const std::string how = EPSNameTheFile(How(), name);
    std::string left;
    if (!first.empty())
        left = Localize("/File/ImportEPS/HowLeft=Celvane left out ") + first + (second.empty() ? "" : "; ") + second + ".";
    const std::string areas = PictureAreas();
    if (!areas.empty())
        left += (left.empty() ? "" : " ") + areas;
    // How(false) goes in without the file's name, as the line above it already carries that. When
    // shapes are missing, the reading moves to the second line; otherwise it comes first.
    if (!gotPoints)
        gEPSAlert(EPSNameTheFile(Localize("/File/ImportEPS/Nothing1=Nothing could be imported from this file."), name).c_str(),
            How(false), left.c_str());
    else if (!gotShapes)
        gEPSAlert(Localize("/File/ImportEPS/HowNoShapes=Its paths came in as curves without shapes."), how.c_str(),
            left.c_str());
    else
        gEPSAlert(how.c_str(), left.empty() ? Changed().c_str() : left.c_str(), left.empty() ? "" : Changed().c_str());
}

// The first switch rewords only the readings that would claim an import; the others leave it and
// get their usual sentence from the second. A value added to EPSHow needs a case here, or its
// alert has an empty line.
const char* EPSLeftOut::How(bool imported) const
{
    if (!imported) {
        switch (fHow) {
        case EPSHow::kNoGhostscript:
            return Localize("/File/ImportEPS/NoGhostscriptNothing=Ghostscript, which reads the rest of PostScript, is not installed, and Celvane reads nothing of this file itself.");
        case EPSHow::kGhostscriptSlow:
            return Localize("/File/ImportEPS/GhostscriptSlowNothing=Ghostscript took too long over this file and was stopped, and Celvane reads nothing of it itself.");
        case EPSHow::kGhostscriptStopped:
            return Localize("/File/ImportEPS/GhostscriptStoppedNothing=Reading the file with Ghostscript was stopped, and Celvane reads nothing of it itself.");
        case EPSHow::kGhostscriptFailed:
            return Localize("/File/ImportEPS/GhostscriptErrorNothing=Ghostscript stopped at an error in the PostScript of this file, and Celvane reads nothing of it itself.");
        case EPSHow::kNotHandedOver:
            return Localize("/File/ImportEPS/NotHandedOverNothing=The drawing could not be written to the temporary folder for Ghostscript to read, and Celvane reads nothing of it itself.");
        default:
            break;
        }
    }
    switch (fHow) {
    case EPSHow::kFlattened:
        return Localize("/File/ImportEPS/FlattenedPaths=Ghostscript flattened this drawing to plain paths for Celvane to import.");
    case EPSHow::kFlattenedText:
        return Localize("/File/ImportEPS/Flattened=Ghostscript flattened this drawing to plain paths (text as outlines) for Celvane to import.");
    case EPSHow::kNoGhostscript:
        return Localize("/File/ImportEPS/NoGhostscript=Ghostscript, which reads the rest of PostScript, is not installed: Celvane imported what it reads itself.");
    case EPSHow::kGhostscriptSlow:
        return Localize("/File/ImportEPS/GhostscriptSlow=Ghostscript took too long over this file and was stopped: Celvane imported what it reads itself.");
    case EPSHow::kGhostscriptStopped:
        return Localize("/File/ImportEPS/GhostscriptStopped=Reading the file with Ghostscript was stopped: Celvane imported what it reads itself.");
    case EPSHow::kGhostscriptFailed:
        return Localize("/File/ImportEPS/GhostscriptError=Ghostscript stopped at an error in the PostScript of this file: Celvane imported what it reads itself.");
    case EPSHow::kNotHandedOver:
        return Localize("/File/ImportEPS/NotHandedOver=The drawing could not be written to the temporary folder for Ghostscript to read: Celvane imported what it reads itself.");
    case EPSHow::kGhostscriptEmpty:
        return Localize("/File/ImportEPS/GhostscriptEmpty=Ghostscript drew nothing of this file: its PostScript ends before it paints anything.");
    default:
        // Empty rather than null, because TellHow hands the result of How(false) to gEPSAlert as
        // it is.
        return "";
    }
}
