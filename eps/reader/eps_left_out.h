#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "eps_names.h"

// How a drawing was read: by the reader itself (nothing to say), flattened by Ghostscript (its
// text as outlines, when it had text), or by the reader alone since Ghostscript could not.
// kGhostscriptEmpty: Ghostscript ran to its end but drew nothing (the program quits or ends
// before it paints).
// kNotHandedOver: the copy of the drawing Ghostscript reads could not be written (a full or
// locked temporary folder), so Ghostscript never saw it.
enum class EPSHow { kItself, kFlattened, kFlattenedText, kNoGhostscript, kGhostscriptFailed, kGhostscriptSlow, kGhostscriptStopped, kGhostscriptEmpty, kNotHandedOver };

// What an EPS import passed over that would have drawn something: images, text and the
// operators (PostScript's or the file's own procedures) the reader does not follow; and what it
// drew otherwise (dashes solid, corners round, what a clip too large to follow would cut away).
// Said once, at the end, with whatever else the import has to say.
class EPSLeftOut {
public:
    // The word as the file wrote it, with what it means (Image, Text, Clip, Dash or Unread).
    // An image noted as "imagemask" is a mask of the fill colour.
    void Note(EPSName meaning, const std::string& word);
    // Colours in a spot colour space, whose ink the reader cannot tell and draws as grey (and
    // says so).
    void NoteSpotColours() { fSpotColours = true; }
    // Lines stroked with a pattern, which are drawn in its colour instead.
    void NotePatterns() { fPatterns = true; }
    // Areas filled with a pattern whose cells could not be drawn: they keep what lies under them.
    void NoteUndrawnPatterns() { fUndrawnPatterns = true; }
    // Thick lines whose corners the file bevels, which the layer rounds.
    void NoteBevels() { fBevels = true; }
    // A picture of a transparent area or a gradient, as cairo writes them ("% Fallback Image"):
    // the image after it is no picture of the file's; and a gradient painted by shfill, which
    // Ghostscript writes as a picture.
    void NotePictureArea() { fAreasAhead++; }
    // A shading (a gradient's dictionary, for shfill or a pattern of PatternType 2), which
    // Ghostscript writes as a picture.
    void NoteShading() { fShadings = true; }
    // A picture whose samples are a gradient's (as Ghostscript writes a shading it has drawn).
    void NoteGradientPicture() { fPictureAreas = true; }
    // Pictures Ghostscript wrote of a file that itself holds none but gradients and transparent
    // areas are said as those; where Ghostscript's copy left no picture out (its gradients
    // drawn), nothing of them is.
    void TakePictureAreas(const EPSLeftOut& file)
    {
        if ((!file.fPictureAreas && !(file.fShadings && fImages)) || (!fImages && !fPictureAreas))
            return;
        fPictureAreas = true;
        fFallbackPictures = fFallbackPictures || file.fFallbackPictures;
        fImages = fImages && file.fImages;
    }
    bool Any() const
    {
        return fImages || fMasks || fText || fClipping || fDashes || fBevels || fSpotColours || fPatterns
            || fUndrawnPatterns || fPictureAreas || !fNames.empty();
    }
    // Whether the file draws in ways only PostScript itself can follow: text, operators or
    // procedures the reader does not read, paths painted by neither, spot colours, image masks
    // or the file's procedures that draw pictures (which Ghostscript writes again as masks the
    // reader can tell rectangles among, and pictures). Process
    // colours are no reason: the reader converts them as Ghostscript does.
    bool NeedsInterpreter(bool unpainted) const
    {
        return fText || fMasks || fImageProcedures || !fNames.empty() || unpainted || fSpotColours || fUndrawnPatterns;
    }
    // A sentence said before the rest: how the drawing was read (flattened by Ghostscript, or
    // why it could not be). Its words are looked up when it is told, on the interface thread.
    void SetHow(EPSHow how) { fHow = how; }
    bool HasText() const { return fText; }

    // The alert for an import that read nothing, read paths but painted none, or painted some
    // (unpainted: paths left that no operator it reads painted). Nothing when all was read.
    // name: the file's, put for "this file" in what is said (empty: said as it stands).
    void Tell(bool gotPoints, bool gotShapes, bool unpainted, const std::string& name) const;

private:
    // The kinds left out ("images, text"), and the operators not read ("the operators X, Y").
    std::string Kinds(bool unpainted) const;
    std::string Operators() const;
    // The sentence of what came in drawn otherwise (dashed lines solid, corners round, spot
    // colours as grey, what a clip would cut away); empty when nothing did.
    std::string Changed() const;
    // The sentence of the transparent areas and gradients left out; empty when none were.
    std::string PictureAreas() const;
    // The alert with the sentence of how the drawing was read first.
    void TellHow(bool gotPoints, bool gotShapes, const std::string& first, const std::string& second,
        const std::string& name) const;
    // imported: whether anything of the drawing came in; a reading that fell back on the reader
    // and got nothing does not say it imported what the reader reads.
    const char* How(bool imported = true) const;

    EPSHow fHow = EPSHow::kItself;
    bool fImages = false;
    // Masks painted in the fill colour (imagemask): rules and frames are drawn so, and bitmap
    // characters.
    bool fMasks = false;
    bool fImageProcedures = false;
    bool fText = false;
    bool fClipping = false;
    bool fDashes = false;
    bool fBevels = false;
    bool fSpotColours = false;
    bool fPatterns = false;
    bool fUndrawnPatterns = false;
    bool fPictureAreas = false;
    // Pictures cairo drew in place of what PostScript cannot hold: a transparent area or a
    // gradient, which of them it does not say. Without them the areas are gradients alone.
    bool fFallbackPictures = false;
    bool fShadings = false;
    int32_t fAreasAhead = 0;
    std::vector<std::string> fNames;
    int32_t fMoreNames = 0;
};

// The last part of the path, in quotes ("drawing.eps"); empty for an empty path.
std::string EPSFileName(const std::string& path);
// The line with its first "this file" or "this drawing" (or the same capitalised) said as the
// file's name instead, so that a person importing several files learns which one is meant.
std::string EPSNameTheFile(const char* line, const std::string& name);
