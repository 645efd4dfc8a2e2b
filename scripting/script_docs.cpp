/*
 * Turns a structure file of nested blocks into one HTML page per class. GenerateScriptDocs feeds
 * trimmed lines to DocWriter, which remembers the class, function, variable and argument being
 * read and writes an entry once enough of it is known. When module entries are wanted, ModuleLine
 * sees each line first and keeps the modules' own functions and constants off the pages. When
 * signatures are wanted, a function's entry is held back until its arguments have been read.
 * Finish closes the last page and tells whether the pages were written whole.
 */
#include "script_docs.h"

#include <cstring>
#include <string>
#include <vector>

#include "qv_filestream.h"
#include "qv_path.h"
#include "qv_string.h"
#include "script_descriptions.h"

namespace {

// The kind of block opened last, which decides where a field line goes. A closing brace does not
// bring back the outer kind, so a function's own fields have to come before its declarations.
enum Block { kClassBlock, kFunctionBlock, kVariableBlock, kDeclarationBlock, kDefineBlock };

// The text between the first and the last single quote; empty unless they enclose something.
QV_String ExtractQuotedText(const QV_String& line)
{
    // Searching from both ends keeps quotes inside the value: 'it's' gives it's. A lone quote or
    // an empty pair gives an empty text.
    const int32_t first = line.FindChar('\'');
    const int32_t last = line.FindLastChar('\'');
    QV_String value;
    if (first < 0 || last <= first + 1)
        return value;
    for (int32_t i = first + 1; i < last; i++)
        value.Append(line.CString()[i]);
    return value;
}

// Types read as the script sees them: texts are strings.
QV_String ScriptType(const QV_String& type)
{
    std::string text(type.CString() ? type.CString() : "");
    static const std::string kText = "const char*";
    // The search resumes 6 characters on, just past the "string" put in.
    for (size_t at = text.find(kText); at != std::string::npos; at = text.find(kText, at + 6))
        text.replace(at, kText.size(), "string");
    return QV_String(text.c_str());
}

// Lua hands the state to a binding by itself; a script never passes it.
bool PassedByLua(const QV_String& type)
{
    return type == "lua_State" || type == "lua_State*";
}

// Keeps the pointers given in the options, so the lists and descriptions they name have to outlive
// the writer.
class DocWriter {
public:
    // Without a folder in the options, pages go beside the structure file.
    DocWriter(const char* structurePath, const ScriptDocsOptions& options)
        : fFolder(options.folder ? QV_String(options.folder) : QV_Path(structurePath).Folder())
        , fPages(options.pages)
        , fDescriptions(options.descriptions)
        , fMissing(options.missing)
        , fTitle(options.title ? options.title : "Vorn Scripting")
        , fSignatures(options.signatures)
        , fModuleEntries(options.moduleEntries)
    {
    }
    // Closes a page still open when Finish was not called; after Finish there is nothing left to
    // close.
    ~DocWriter() { FinishPage(); }

    void Line(const QV_String& line);
    // Every page finished; true when each was written whole.
    bool Finish()
    {
        FinishPage();
        return !fPageFailed;
    }

private:
    // Follows the nesting of the structure's blocks and gathers the modules' own functions
    // and constants; true when the line belonged to one of those.
    bool ModuleLine(const QV_String& line);
    void CodeLine(const QV_String& line);
    QV_String ModulePath() const;
    void FlushFunction();
    void Write(const char* text)
    {
        // Text is dropped while no page is open, so the callers need not check.
        if (fPageOpen)
            fPage.WriteBytes(text, int32_t(std::strlen(text)));
    }
    void Write(const QV_String& text) { Write(text.CString()); }
    void OpenPage();
    void FinishPage();
    void WriteFunction();
    void WriteVariable();
    void Field(const QV_String& word, const QV_String& value);
    // The description of KEY, or PLACEHOLDER where there is none (listed as missing).
    QV_String Describe(const QV_String& key, const char* placeholder);

    QV_String fFolder;
    std::vector<QV_String>* fPages;
    const ScriptDescriptions* fDescriptions;
    std::vector<QV_String>* fMissing;
    QV_FileStream fPage;
    bool fPageOpen = false;
    // A page could not be made or written whole (its old file, if any, stays as it was).
    bool fPageFailed = false;
    Block fBlock = kClassBlock;
    // Counted per class, so that each section heading is written once, before the first member of
    // its kind.
    int32_t fFunctions = 0;
    int32_t fVariables = 0;
    QV_String fClassName, fBaseName;
    QV_String fFunctionName, fFunctionType;
    QV_String fVariableName, fVariableType;
    QV_String fArgumentName, fArgumentType;

    QV_String fTitle;
    bool fSignatures;
    std::vector<ScriptModuleEntry>* fModuleEntries;
    // The open blocks, innermost last: M module, C class, F function, A argument, D define,
    // K code, o anything else.
    std::string fStack;
    // Names of the open modules, outermost first, one for each M on fStack. A name is empty until
    // its line is read.
    std::vector<QV_String> fModules;
    // The module entry being read, open while the stack is at least this deep.
    size_t fEntryDepth = 0;
    // Filled line by line and added to fModuleEntries when its block closes.
    ScriptModuleEntry fEntry;
    // The function whose page entry waits for its arguments (signatures only).
    bool fFunctionPending = false;
    // Arguments of the pending function, in declaration order.
    std::vector<ScriptDocArgument> fArguments;
};

QV_String DocWriter::ModulePath() const
{
    QV_String path;
    // Open modules "QV" and "GUI" give "QV.GUI".
    for (const QV_String& name : fModules) {
        if (!path.IsEmpty())
            path.Append(".");
        path.Append(name);
    }
    return path;
}

// A module function written in Lua: "QV.GUI.Name = function(a, b)".
void DocWriter::CodeLine(const QV_String& line)
{
    const std::string text(line.CString() ? line.CString() : "");
    // For "QV.GUI.Name = function(a, b)" equals is 11, the last dot before it is at 6 and the
    // bracket closes at 27. That gives module "QV.GUI", name "Name" and, from position 23, the
    // list "a, b".
    const size_t equals = text.find(" = function(");
    const size_t close = text.find(')', equals);
    const size_t dot = text.rfind('.', equals);
    if (equals == std::string::npos || close == std::string::npos || dot == std::string::npos || dot == 0)
        return;
    ScriptModuleEntry entry;
    entry.module = text.substr(0, dot).c_str();
    entry.name = text.substr(dot + 1, equals - dot - 1).c_str();
    // Only functions defined on the module now open are listed; those put on another table are
    // passed over.
    if (entry.module != ModulePath() || entry.name.IsEmpty())
        return;
    // 12 is the length of " = function(".
    std::string list = text.substr(equals + 12, close - equals - 12);
    // Takes one name per turn and cuts its leading blanks: "a, b" gives "a", then "b". An empty
    // list adds no argument.
    while (!list.empty()) {
        const size_t comma = list.find(',');
        std::string name = list.substr(0, comma);
        while (!name.empty() && name.front() == ' ')
            name.erase(0, 1);
        // Type and default stay empty, since a Lua parameter list states neither.
        entry.arguments.push_back({ QV_String(name.c_str()), QV_String(), QV_String() });
        list = comma == std::string::npos ? std::string() : list.substr(comma + 1);
    }
    fModuleEntries->push_back(entry);
}

bool DocWriter::ModuleLine(const QV_String& line)
{
    const char* text = line.CString() ? line.CString() : "";
    const int32_t length = line.Length();
    // Inside a code block the lines are Lua source, so they must not be read as blocks or fields.
    // Only a line that is just a closing brace, with or without a comma, ends it.
    if (!fStack.empty() && fStack.back() == 'K') {
        if (line == "}," || line == "}")
            fStack.pop_back();
        else
            CodeLine(line);
        return true;
    }
    // Taken before the stack changes, so the brace that closes an entry still counts as part of
    // it.
    const bool inEntry = fEntryDepth > 0;
    if (length > 0 && text[0] == '}') {
        if (!fStack.empty()) {
            // Keeps fModules in step with the M marks on the stack.
            if (fStack.back() == 'M')
                fModules.pop_back();
            fStack.pop_back();
        }
        // For a function directly in a module the entry depth is 2. A declaration's closing brace
        // brings the stack from 3 to 2 and the entry goes on; the function's own brings it to 1
        // and the entry is complete.
        if (inEntry && fStack.size() < fEntryDepth) {
            fModuleEntries->push_back(fEntry);
            fEntryDepth = 0;
        }
        return inEntry;
    }
    if (length > 0 && text[length - 1] == '{') {
        // Read before the new block is pushed, while the top is still the enclosing one.
        const bool atModule = !fStack.empty() && fStack.back() == 'M';
        char kind = 'o';
        if (line == "Module{")
            kind = 'M';
        else if (line == "Class{")
            kind = 'C';
        else if (line == "Function{")
            kind = 'F';
        else if (line == "Declaration{")
            kind = 'A';
        else if (line == "Define{")
            kind = 'D';
        else if (line == "Code{")
            kind = 'K';
        // Unknown blocks are pushed as well, so that their closing braces pop the right mark.
        fStack.push_back(kind);
        if (kind == 'M') {
            // Holds the place until the module's name line arrives.
            fModules.emplace_back();
            // Module lines never reach the flush in Line, so a class function still waiting has to
            // be written here.
            if (fFunctionPending)
                FlushFunction();
            return true;
        }
        // Only a function or define directly inside a module starts an entry. One inside a class
        // has C on top of the stack and goes on to the class's page.
        if (!inEntry && atModule && (kind == 'F' || kind == 'D')) {
            fEntryDepth = fStack.size();
            fEntry = ScriptModuleEntry {};
            fEntry.module = ModulePath();
            fEntry.constant = kind == 'D';
            return true;
        }
        // Blocks nested in an entry, and code blocks, are kept from the page writer.
        return inEntry || kind == 'K';
    }
    const int32_t space = line.FindChar(' ');
    QV_String word;
    for (int32_t i = 0; i < space; i++)
        word.Append(text[i]);
    const QV_String value = ExtractQuotedText(line);
    const char top = fStack.empty() ? 0 : fStack.back();
    // The module's own lines are no class's.
    if (top == 'M') {
        if (word == "name")
            fModules.back() = value;
        return true;
    }
    // Lines of classes go back to Line.
    if (!inEntry)
        return false;
    // A function keeps its first lname. A define takes name only while it has none, and lname
    // replaces it. An argument's type has to come before its name, and a def belongs to the last
    // argument kept.
    if (top == 'F' && word == "lname" && fEntry.name.IsEmpty())
        fEntry.name = value;
    else if (top == 'D' && (word == "lname" || (word == "name" && fEntry.name.IsEmpty())))
        fEntry.name = value;
    else if (top == 'F' && word == "type")
        fEntry.type = ScriptType(value);
    else if (top == 'A' && word == "type")
        fArgumentType = ScriptType(value);
    else if (top == 'A' && word == "name" && !value.IsEmpty() && !PassedByLua(fArgumentType))
        fEntry.arguments.push_back({ value, fArgumentType, QV_String() });
    else if (top == 'A' && word == "def" && !value.IsEmpty() && !fEntry.arguments.empty())
        fEntry.arguments.back().def = value;
    return true;
}

void DocWriter::Line(const QV_String& line)
{
    // A line taken by ModuleLine must not change the page state below.
    if (fModuleEntries && ModuleLine(line))
        return;
    // Declarations belong to the waiting function, so it is complete when another kind of block
    // starts. It is flushed before the branches below reset its name and type.
    if (fSignatures && fFunctionPending
        && (line == "Function{" || line == "Variable{" || line == "Class{" || line == "Operator{"
            || line == "Define{" || line == "Code{" || line == "Module{"))
        FlushFunction();
    if (line == "Class{") {
        // Done before the class name is cleared, because a function still waiting builds its keys
        // from it.
        FinishPage();
        fBlock = kClassBlock;
        fFunctions = fVariables = 0;
        fClassName = "";
    } else if (line == "Function{") {
        if (fFunctions == 0)
            Write("\n<h2>Member Functions</h2>\n");
        fFunctions++;
        fBlock = kFunctionBlock;
        fFunctionName = "";
        // What a function without a type line is shown as.
        fFunctionType = "void";
    } else if (line == "Variable{") {
        if (fVariables == 0)
            Write("\n<h2>Member Variables</h2>\n");
        fVariables++;
        fBlock = kVariableBlock;
        fVariableName = "";
        fVariableType = "void";
    } else if (line == "Declaration{") {
        fBlock = kDeclarationBlock;
        fArgumentName = "";
        fArgumentType = "void";
    } else if (line == "Define{") {
        fBlock = kDefineBlock;
    } else {
        const int32_t space = line.FindChar(' ');
        // Closing braces and lines without a leading word hold no field.
        if (space <= 0)
            return;
        QV_String word;
        for (int32_t i = 0; i < space; i++)
            word.Append(line.CString()[i]);
        Field(word, ExtractQuotedText(line));
    }
}

void DocWriter::Field(const QV_String& word, const QV_String& value)
{
    // Handled before empty values are turned away: a class without a parent has an empty btype,
    // and this line is what opens its page. The class's lname has to come first, as the page is
    // named after it.
    if (word == "btype") {
        if (fBlock != kClassBlock)
            return;
        fBaseName = value;
        if (!fPageOpen && !fClassName.IsEmpty())
            OpenPage();
        return;
    }
    // An empty value leaves the default set when the block opened.
    if (value.IsEmpty())
        return;
    if (word == "type") {
        if (fBlock == kFunctionBlock)
            fFunctionType = ScriptType(value);
        else if (fBlock == kVariableBlock)
            fVariableType = ScriptType(value);
        else if (fBlock == kDeclarationBlock)
            fArgumentType = ScriptType(value);
    } else if (word == "name") {
        if (fBlock == kVariableBlock) {
            fVariableName = value;
            // Written at once, so the variable's type has to come before its name.
            WriteVariable();
        } else if (fBlock == kDeclarationBlock && fSignatures && fFunctionPending) {
            // The type is already known here, as its line comes before the name.
            if (!PassedByLua(fArgumentType))
                fArguments.push_back({ value, fArgumentType, QV_String() });
        } else if (fBlock == kDeclarationBlock) {
            fArgumentName = value;
            // With no function waiting, the argument goes straight to the page, below the heading
            // already written.
            Write(QV_String("<span class=argument>") + fArgumentName + " (" + fArgumentType + "): "
                + Describe(fClassName + "." + fFunctionName + "." + fArgumentName, "***argument description")
                + "</span>\n");
        }
    } else if (word == "def") {
        if (fBlock == kDeclarationBlock && fSignatures && fFunctionPending && !fArguments.empty())
            fArguments.back().def = value;
    } else if (word == "lname") {
        if (fBlock == kClassBlock) {
            fClassName = value;
        } else if (fBlock == kFunctionBlock && fFunctionName.IsEmpty()) {
            // Only the first lname of a function counts.
            fFunctionName = value;
            if (value == "new" || value == "delete")
                return;
            if (fSignatures) {
                // From here on declarations are gathered in fArguments until FlushFunction writes
                // them.
                fFunctionPending = true;
                fArguments.clear();
            } else {
                WriteFunction();
            }
        }
    }
}

// The function's entry once its arguments are known: heading, description, result, then each
// argument, as the generator's own pages order them.
void DocWriter::FlushFunction()
{
    // Cleared even when no page is open; the writes below are then dropped.
    fFunctionPending = false;
    const QV_String key = fClassName + "." + fFunctionName;
    Write(QV_String("\n\n\n\n\n<hr>\n<span class=function>")
        + ScriptSignature(fFunctionType, fFunctionName, fArguments) + "</span>\n\n<p class=indented>\n"
        + Describe(key, "***function description") + "\n</p>\n\n");
    if (fFunctionType == "void")
        Write("<span class=argument>Return value: none</span>\n");
    else
        Write(QV_String("<span class=argument>Return value (") + fFunctionType
            + "): " + Describe(key + ".return", "***description") + "</span>\n");
    for (const ScriptDocArgument& argument : fArguments)
        Write(QV_String("<span class=argument>") + argument.name + " (" + argument.type
            + "): " + Describe(key + "." + argument.name, "***argument description") + "</span>\n");
}

QV_String DocWriter::Describe(const QV_String& key, const char* placeholder)
{
    // With no page open the key is neither looked up nor listed as missing, so a page that could
    // not be made does not affect either list.
    if (!fDescriptions || !fPageOpen)
        return placeholder;
    // The lookup also marks the key as asked for, which UnusedKeys relies on.
    if (const char* text = fDescriptions->Find(key))
        return text;
    if (fMissing)
        fMissing->push_back(key);
    return placeholder;
}

void DocWriter::WriteVariable()
{
    Write(QV_String("\n\n\n\n\n<hr>\n<span class=variable>") + fVariableName + " (" + fVariableType + ")</span>\n\n"
        + "<p class=indented>\n" + Describe(fClassName + "." + fVariableName, "***variable description")
        + "\n</p>\n");
}

void DocWriter::WriteFunction()
{
    // Used when signatures are off. The type has to be read before the name, and the arguments
    // follow as Field meets them.
    const QV_String key = fClassName + "." + fFunctionName;
    Write(QV_String("\n\n\n\n\n<hr>\n<span class=function>") + fFunctionType + " " + fFunctionName + "()</span>\n\n"
        + "<p class=indented>\n" + Describe(key, "***function description") + "\n</p>\n\n");
    if (fFunctionType == "void")
        Write("<span class=argument>Return value: none</span>\n");
    else
        Write(QV_String("<span class=argument>Return value (") + fFunctionType + "): "
            + Describe(key + ".return", "***description") + "</span>\n");
}

void DocWriter::OpenPage()
{
    QV_String name = fClassName;
    name.Append(".html");
    // Lowered before it joins the folder, whose own case must stay. M_Point gives m_point.html.
    name.ToLower();
    QV_Path path(fFolder);
    path.Append(name);
    // A page that cannot be made drops its writes; the next class still gets its own.
    if (fPage.Open(path.CString(), false) != 0) {
        fPageFailed = true;
        return;
    }
    // Set before the first Write, which drops its text until then.
    fPageOpen = true;
    // Listed once opened, whether or not the page is later written whole.
    if (fPages)
        fPages->push_back(path);
    Write("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html>\n\n<head>\n");
    Write("\t<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n");
    Write(QV_String("\t<title>") + fTitle + "</title>\n");
    Write("\t<link rel=stylesheet type=\"text/css\" href=\"../scripting.css\">\n");
    Write("</head>\n\n<body>\n\n<div id=masthead>\n");
    Write(QV_String("<h1>Class: ") + fClassName + "</h1>\n");
    if (!fBaseName.IsEmpty()) {
        // Lowered in the same way as the page names, so that the link matches the parent's file.
        QV_String base = fBaseName;
        base.ToLower();
        Write(QV_String("<span class=subtitle>Parent class: <a href=\"") + base + ".html\">" + fBaseName + "</a></span>\n");
    }
    const QV_String placeholder = QV_String("The ") + fClassName + " class...***";
    Write(QV_String("</div>\n\n<p class=indented>\n") + Describe(fClassName, placeholder.CString()) + "\n</p>\n\n");
}

void DocWriter::FinishPage()
{
    // Comes before the closing tags, so that the last function of a class still lands inside its
    // page.
    if (fFunctionPending)
        FlushFunction();
    if (!fPageOpen)
        return;
    Write("\n</body>\n\n</html>\n");
    // The result is kept in fPageFailed, so one failed page makes Finish return false while later
    // pages are still written.
    if (!fPage.Commit())
        fPageFailed = true;
    fPageOpen = false;
}

} // namespace

QV_String ScriptSignature(
    const QV_String& type, const QV_String& name, const std::vector<ScriptDocArgument>& arguments)
{
    // Type "void", name "Move" and arguments a and b, where b defaults to NULL, give "void Move(a,
    // b = nil)". Argument types are left out.
    QV_String text = type + " " + name + "(";
    for (size_t i = 0; i < arguments.size(); i++) {
        if (i > 0)
            text.Append(", ");
        text.Append(arguments[i].name);
        const QV_String& def = arguments[i].def;
        if (!def.IsEmpty())
            text.Append(QV_String(" = ") + (def == "NULL" || def == "nullptr" ? QV_String("nil") : def));
    }
    text.Append(")");
    return text;
}

bool GenerateScriptDocs(const char* structurePath, std::vector<QV_String>* pages)
{
    // The remaining options keep their defaults.
    ScriptDocsOptions options;
    options.pages = pages;
    return GenerateScriptDocs(structurePath, options);
}

bool GenerateScriptDocs(const char* structurePath, const ScriptDocsOptions& options)
{
    if (!structurePath)
        return false;
    QV_FileStream in;
    if (in.Open(structurePath, true) != 0)
        return false;
    DocWriter writer(structurePath, options);
    char buffer[1024];
    while (in.ReadLine(int32_t(sizeof(buffer)), buffer)) {
        QV_String line(buffer);
        // Trimmed at both ends because the writer compares whole lines such as "Class{" and takes
        // a field's word from the first character.
        line.TrimLeft();
        line.TrimRight();
        writer.Line(line);
    }
    // Called here rather than left to the destructor, so that a failure on the last page reaches
    // the caller.
    return writer.Finish();
}
