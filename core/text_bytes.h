#pragma once

#include <cstdint>

// The primitive reads of the text forms over bytes held in memory, for every stream that reads
// from memory of its own: the memory stream from its buffer, the undo history's reader from the
// window it slides along a snapshot. Each read starts at `position`, moves it past what it took
// and never reads at or past `length`; what a failed read consumed stays consumed.
struct TextBytes {
    const char* bytes;
    int32_t length;
    int32_t& position;

    bool AtEnd() const { return position >= length; }
    // Past white space; false when nothing else is left.
    bool SkipSpace();
    // Up to count bytes; how many were copied.
    int32_t Read(void* buffer, int32_t count);
    bool ReadChar(char& c);
    // Past the first CR or LF (one byte); false when the bytes end first.
    bool SkipLine();
    bool SkipPast(char c);
    // The number forms of text_scan.h: "-12abc" gives -12 and leaves "abc"; a float that is not
    // finite ("1e999") fails. The number's text is left in scratch (256 bytes).
    bool ReadInt(int32_t& value, char* scratch);
    bool ReadFloat(float& value, char* scratch);
    // The next white-space-delimited word, where it lies: false with none before the end, or
    // where it runs past 254 bytes (then 255 of them are taken).
    bool TakeWord(const char*& word, int32_t& size);
    // The bytes between the quotes of the double-quoted text after white space, where they lie
    // (a quote of the text's own stands there twice), and the position past the closing quote,
    // the first quote that is not doubled. A first byte that is not a quote fails,
    // consumed; a text without its closing quote fails, all of it consumed.
    bool TakeQuoted(const char*& text, int32_t& size);
    // The bytes up to the next CR or LF, which is consumed (one byte). A line of 255 bytes or
    // more fails, unless max allows more: then up to max - 1 bytes read. A last line without a
    // line end fails.
    bool ReadLine(int32_t max, char* buffer);
};

// A word as a flag: one beginning with "true" or "1" is true, with "false" or "0" false; false
// for any other.
bool WordAsBool(const char* word, int32_t size, bool& value);
