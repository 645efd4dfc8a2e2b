#pragma once

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

// A file's bytes, as the scenarios compare documents the program wrote.
inline std::string DocumentFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A document's text without its comment lines, which say by whom and when it was written.
inline std::string WithoutComments(const std::string& text)
{
    std::string kept;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
        if (text.compare(at, 4, "### ") != 0)
            kept.append(text, at, end - at);
        at = end;
    }
    return kept;
}
