#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

// What a PostScript name does, as far as the EPS reader follows it: the path, paint, colour and
// transform operators it obeys, the state it may pass by without loss, and the kinds of content
// it leaves out (and must say it left out).
enum class EPSName : uint8_t {
    Unknown, // not a name the reader knows: left alone, as most of PostScript is
    MoveTo,
    RMoveTo,
    LineTo,
    RLineTo,
    CurveTo,
    RCurveTo,
    ClosePath,
    NewPath,
    Fill,
    Stroke,
    SetRGBColor,
    SetGray,
    SetCMYKColor,
    SetLineWidth,
    GSave,
    GRestore,
    Concat,
    Translate,
    Scale,
    Rotate,
    Harmless, // state that changes nothing the reader draws (caps, joins, fonts, the stack)
    Dash, // a dash pattern: solid lines are drawn, so a pattern that is not empty is left out
    Image,
    Text,
    Clip,
    Unread, // draws or colours in a way the reader does not follow
};

// PostScript's own meaning of a name, case as written.
EPSName LookUpEPSName(const std::string& word);

// The short operators of Illustrator and PDF-style page content that the reader does not obey
// itself (the ones it does are read by their own rules): layer, overprint, line-style and
// text-state operators pass by, text, images and clipping are said to be left out. Unknown for
// the rest.
EPSName LookUpShortName(const std::string& word);

// The procedures a file defines for itself (/name { ... } def), read from the tokens as they
// pass, in the prolog or anywhere else: a procedure that only calls one operator takes that
// operator's meaning (so a file's /rg { setrgbcolor } colours strokes as well as fills), and one
// that does more is known by the content it would draw, so that using it can be said to be
// skipped. The body of a definition is not obeyed: it runs only when the file calls it.
class EPSDefinitions {
public:
    // Whether the token belongs to a definition (and so is not to be obeyed).
    bool Token(const std::string& token);
    // Whether a definition is being collected: the tokens are its.
    bool Collecting() const { return fState != State::Idle; }
    // A section or page begins: whatever was being collected was not a definition.
    void Abandon();
    // What the file's own definition of the name means; Unknown when it defines none.
    EPSName Meaning(const std::string& word) const;
    // Whether the file's name stands for one operator of PostScript (or for another such name).
    bool Alias(const std::string& word) const;
    // The token with the names of procedures that only hold numbers (/LineColour {0 0 1} def)
    // replaced by their numbers, as running them would leave them for the operator after.
    std::string Expand(const std::string& token) const;

private:
    // Loaded: "/name /operator" read, "load" awaited; AwaitLoadDef: "def" after it.
    enum class State : uint8_t { Idle, Named, Body, AwaitDef, Loaded, AwaitLoadDef };
    void Begin(const std::string& rest);
    // "/operator" after the name: the name may be bound to that operator's value by load def.
    bool LiteralName(const std::string& token);
    // The token after "/name /operator" (Loaded) or after its load (AwaitLoadDef).
    bool LoadDef(const std::string& token);
    // The token after a procedure's body: the def (and bind) that ends the definition, or
    // anything else, which ends it undefined.
    bool EndOfDefinition(const std::string& token);
    void Collect(const std::string& text);
    void Finish();
    bool IsDef(const std::string& word) const;

    State fState = State::Idle;
    std::string fName;
    std::string fBody;
    std::string fLoaded;
    int32_t fDepth = 0;
    int64_t fCollected = 0;
    std::map<std::string, EPSName> fMeanings;
    std::map<std::string, std::string> fValues;
    std::set<std::string> fAliases;
    std::set<std::string> fDefWords;
};

// The name a token ends with, without the braces of a procedure around it.
std::string EPSOperatorWord(const std::string& token);

// The last count numbers before the token's operator, as PostScript takes its operands from the
// top of the stack (array brackets pass, as the matrix of concat is written in them); false when
// there are fewer.
bool EPSOperands(const std::string& token, float* values, int32_t count);
