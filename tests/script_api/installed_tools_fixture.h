#pragma once

// The installation's tool scripts driven as script_harness drives them (the same document steps,
// in the test's own process): a scratch folder of the test's own, the console's lines, and a
// registry that loaded the scripts of the source tree.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "harness_document.h"
#include "image_format_registry.h"
#include "qv_lua_console.h"
#include "qv_message.h"
#include "script_registry.h"
#include "shape_style_factory.h"
#include "vorn_module.h"

class ConsoleLines : public QV_ConsoleLineSink {
public:
    void ConsoleLine(const char* text, rgb_color) override { fText += std::string(text) + "\n"; }
    std::string fText;
};

// Splits a step line as a shell and script_harness split its arguments: an option and the words up
// to the next one, a modifier staying with a step that takes it; "lua:CODE" is a step of its own.
inline std::vector<std::pair<std::string, std::vector<std::string>>> HarnessSteps(const std::string& line)
{
    // Words split at spaces, except within single quotes.
    std::vector<std::string> all;
    std::string word;
    bool quoted = false, any = false;
    for (char c : line + " ") {
        if (c == '\'') {
            quoted = !quoted;
            any = true;
        } else if (c == ' ' && !quoted) {
            if (any)
                all.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    std::vector<std::pair<std::string, std::vector<std::string>>> steps;
    for (size_t i = 0; i < all.size(); i++) {
        std::pair<std::string, std::vector<std::string>> step { all[i], {} };
        const bool modifiers = HarnessDocument::TakesModifiers(all[i]);
        while (i + 1 < all.size() && all[i + 1].rfind("lua:", 0) != 0
            && (all[i + 1].rfind("--", 0) != 0
                || (modifiers && (all[i + 1] == "--shift" || all[i + 1] == "--ctrl" || all[i + 1] == "--alt"))))
            step.second.push_back(all[++i]);
        steps.push_back(step);
    }
    return steps;
}

class InstalledToolsTest : public ::testing::Test {
protected:
    InstalledToolsTest()
        : folder(std::filesystem::path(::testing::TempDir())
            / (std::string(::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()) + "_"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        ImageFormatRegistry::Init();
        RegisterShapeStyles();
        QV_LuaConsole::AddSink(&lines);
    }
    ~InstalledToolsTest() override
    {
        QV_LuaConsole::FlushPending();
        QV_LuaConsole::RemoveSink(&lines);
        ImageFormatRegistry::Free();
        std::filesystem::remove_all(folder);
    }

    // A registry with the installation's scripts and, from the first step on, a harness document.
    struct Session {
        explicit Session(QV_Message* settings)
            : registry(settings, OpenVornModule)
        {
            registry.fScriptsFolder = CELVANE_DATA_FOLDER;
            registry.fScriptsFolder.Append("scripts");
            registry.LoadScripts();
        }
        ScriptRegistry registry;
        std::unique_ptr<HarnessDocument> document;
    };

    // Runs the steps of the line in turn; false at the first that fails.
    bool Run(Session& session, const std::string& line)
    {
        if (!session.document)
            session.document = std::make_unique<HarnessDocument>(&session.registry);
        for (auto& [option, arguments] : HarnessSteps(line)) {
            if (option.rfind("lua:", 0) == 0) {
                const std::filesystem::path file = folder / "step.lua";
                std::ofstream(file, std::ios::binary) << option.substr(4);
                if (session.registry.DoFile(file.c_str()) != kScriptOK)
                    return false;
            } else if (!session.document->Run(option, arguments)) {
                return false;
            }
        }
        QV_LuaConsole::FlushPending();
        return true;
    }

    std::filesystem::path folder;
    ConsoleLines lines;
    QV_Message settings;
};
