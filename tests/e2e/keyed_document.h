#pragma once
// A document of the program's own making with its layer keyed from frame 0 to 24, for the
// scenarios that edit or play keys.
#include "celvane_session.h"

namespace {

const char* kUntitled = "Untitled.celv - Celvane";
const char* kKeys = "keys.celv - Celvane";

// The first line that begins with start becomes line.
void ReplaceLine(std::string& text, const std::string& start, const std::string& line)
{
    const size_t at = text.find("\n" + start);
    if (at == std::string::npos)
        return;
    const size_t end = text.find_first_of("\r\n", at + 1);
    text.replace(at + 1, end - at - 1, line);
}

// On a bare X server or, with a DesktopScenario as the session, under a window manager.
template <typename Session> class KeyedDocumentOf : public Session {
protected:
    // A document of the program's own making, 320 x 240, frames 1 to 24, its layer's
    // translation keyed at 0 and 24.
    std::string MakeFixture()
    {
        this->Start();
        EXPECT_TRUE(this->WaitForTitle(kUntitled)) << this->Output();
        this->KeysTo(kUntitled, "ctrl+s");
        EXPECT_TRUE(this->WaitForTitle("Save As")) << this->Output();
        const std::string base = this->fRoot.File("keys");
        this->KeysTo("Save As", "ctrl+a");
        this->TypeTo("Save As", base);
        this->KeysTo("Save As", "Return");
        EXPECT_TRUE(this->WaitForTitle(kKeys)) << this->Output();
        EXPECT_EQ(this->Quit(kKeys), 0) << this->Output();
        std::string text = this->fRoot.Get("keys.celv");
        ReplaceLine(text, "dimensions ", "dimensions 320 240");
        ReplaceLine(text, "frame_range ", "frame_range 1 24");
        // The layer's translation has one key at 0: a second one at 24, one unit to the right.
        const std::string eol = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
        const size_t at = text.find("translation" + eol, text.find("### layers"));
        const size_t count = at == std::string::npos ? at : text.find("keys 1" + eol, at);
        EXPECT_NE(count, std::string::npos) << text;
        if (count == std::string::npos)
            return "";
        text.replace(count, 6, "keys 2");
        const size_t line = text.find(eol, count) + eol.size();
        const size_t lineEnd = text.find(eol, line);
        const std::string key = text.substr(line, lineEnd - line);
        const size_t tabs = key.find_first_not_of('\t');
        std::string second = key.substr(0, tabs) + "24" + key.substr(tabs + 1);
        second = second.substr(0, second.size() - 6) + " 1 0 0";
        text.insert(lineEnd + eol.size(), second + eol);
        EXPECT_NE(text.find("\t24 "), std::string::npos) << text;
        std::ofstream(this->fRoot.File("keys.celv")) << text;
        return this->fRoot.File("keys.celv");
    }
};

using KeyedDocumentSession = KeyedDocumentOf<CelvaneSession>;

} // namespace
