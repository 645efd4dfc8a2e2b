// Damaged older documents get the same answer whichever way they are opened: the program opens
// the same files the converter converts into a text its reader takes, and the conversion tool
// refuses the others with the program's message.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <sys/wait.h>
#include <random>
#include <string>
#include <vector>

#include "older_document_hook.h"
#include "older_test_support.h"
#include "qv_filestream.h"
#include "shape_style_factory.h"
#include "vorndoc.h"

namespace {

std::string Data(const std::string& name) { return std::string(CELVANE_LEGACY_DATA) + "/" + name; }

// The answer of opening a file as the program does: empty when it opens, else the error text.
std::string ProgramAnswer(const std::string& path)
{
    QV_FileStream in;
    if (in.Open(path.c_str(), true) != 0)
        return "cannot open";
    VornDoc doc(&in);
    return doc.fReadFailed ? std::string(in.fError.CString()) : std::string();
}

// The answer of the conversion tool: convert, then read the converted text.
std::string ToolAnswer(const std::string& path)
{
    QV_MemStream text;
    text.Open(0);
    if (!vorn_v4::ConvertOlderDocument(path.c_str(), &text))
        return OlderFileRefusal(nullptr).CString();
    text.Rewind();
    text.fReading = true;
    VornDoc doc(&text);
    return doc.fReadFailed ? std::string(OlderFileRefusal(text.fError.CString()).CString()) : std::string();
}

// One damage of a few kinds, anywhere in the file (header and version line included): a byte
// changed, a line dropped or doubled, the file cut, a number changed.
std::string Damage(const std::string& original, std::mt19937& random)
{
    std::string text = original;
    auto pick = [&](size_t n) { return n == 0 ? size_t(0) : size_t(random() % n); };
    std::vector<size_t> lineStarts { 0 };
    for (size_t i = 0; i + 1 < text.size(); i++)
        if (text[i] == '\n')
            lineStarts.push_back(i + 1);
    const size_t line = lineStarts[pick(lineStarts.size())];
    const size_t lineEnd = text.find('\n', line) == std::string::npos ? text.size() : text.find('\n', line) + 1;
    static const char kBytes[] = "09-+.\"\n x#e\t";
    switch (random() % 5) {
    case 0:
        text[pick(text.size())] = kBytes[pick(sizeof kBytes - 1)];
        break;
    case 1:
        text.erase(line, lineEnd - line);
        break;
    case 2:
        text.insert(line, text.substr(line, lineEnd - line));
        break;
    case 3:
        text.resize(pick(text.size()));
        break;
    default: {
        const size_t at = text.find_first_of("0123456789", pick(text.size()));
        if (at != std::string::npos)
            text.replace(at, 1, random() % 2 ? "-7" : "99999999999");
        break;
    }
    }
    return text;
}

// Runs a test tool; its exit status, and what it printed on both outputs.
int RunTool(const std::string& command, std::string* output)
{
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[512];
    output->clear();
    while (std::fgets(buffer, sizeof buffer, pipe))
        *output += buffer;
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(OlderAgreement, DamagedDocumentsGetTheSameAnswerEitherWay)
{
    RegisterShapeStyles();
    SetOlderDocumentConverter(vorn_v4::ConvertOlderDocument);
    TempFolder folder;
    folder.Write("mouth.dat", ReadFile(Data("mouth.dat")));
    std::mt19937 random(20261212);
    int disagreements = 0, toolRuns = 0;
    for (const char* name : { "bones_v8", "switch_v9", "triangle_v10", "image_v10" }) {
        const std::string original = ReadFile(Data(std::string(name) + ".vorn"));
        for (int i = 0; i < 375; i++) {
            const std::string text = Damage(original, random);
            const std::string path = folder.Write("damaged.vorn", text);
            const std::string program = ProgramAnswer(path);
            // The converter takes what the program sends it and nothing else: the same files open.
            if (program.empty() != ToolAnswer(path).empty() && ++disagreements <= 10)
                ADD_FAILURE() << name << " #" << i << ": the program says \"" << program
                              << "\", the converter the opposite\n--- file ---\n" << text;
            // The conversion tool gives a refused file the program's message (a few tens of runs
            // show it; the tool is a process of its own).
            if (!program.empty() && i % 20 == 0) {
                toolRuns++;
                std::string output;
                EXPECT_EQ(RunTool(std::string(CELVANE_CONVERT_OLD) + " '" + path + "' '" + folder.File("out.v11") + "'",
                              &output),
                    1);
                EXPECT_EQ(output, program + "\n") << name << " #" << i;
            }
        }
    }
    EXPECT_EQ(disagreements, 0);
    EXPECT_GT(toolRuns, 10);
    SetOlderDocumentConverter(nullptr);
}
