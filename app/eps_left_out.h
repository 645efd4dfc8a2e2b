#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "eps_names.h"

// What an EPS import passed over that would have drawn something: images, text, clipping and
// the operators (PostScript's or the file's own procedures) the reader does not follow. Said
// once, at the end, with whatever else the import has to say.
class EPSLeftOut {
public:
    // The word as the file wrote it, with what it means (Image, Text, Clip, Dash or Unread).
    void Note(EPSName meaning, const std::string& word);
    bool Any() const { return fImages || fText || fClipping || fDashes || !fNames.empty(); }

    // The alert for an import that read nothing, read paths but painted none, or painted some
    // (unpainted: paths left that no operator it reads painted). Nothing when all was read.
    void Tell(bool gotPoints, bool gotShapes, bool unpainted) const;

private:
    // The kinds left out ("images, text"), and the operators not read ("the operators X, Y").
    std::string Kinds(bool unpainted) const;
    std::string Operators() const;

    bool fImages = false;
    bool fText = false;
    bool fClipping = false;
    bool fDashes = false;
    std::vector<std::string> fNames;
    int32_t fMoreNames = 0;
};
