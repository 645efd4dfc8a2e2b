#pragma once

#include <string>

// A name from a file (a path a document names) as a person reads it in an alert or a line of
// the console: between double quotes, so that where it begins and ends is plain, and with what
// could pass for the program's own words shown as escapes: line breaks and every other control
// character, the characters that turn text around or break lines in Unicode, bytes that are no
// UTF-8, and the quote and backslash themselves ("a\nb" for a name holding a line break).
std::string QuotedName(const std::string& name);
