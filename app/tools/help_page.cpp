// help_page SOURCE.md OUT.html
// Writes a Help page from a Markdown text kept with the sources, so that the page the Help
// shows and the text beside the code are one text. It reads what those texts use: headings
// ("#", "##", "###"), paragraphs, lists ("- ", continued by indented lines), tables ("| a | b |"
// with a "| --- |" line under the head), **bold** and `code`. Exit status 1 when the source
// cannot be read or the page cannot be written.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Escaped(const std::string& text)
{
    // Works byte by byte; the bytes of a multi-byte UTF-8 character match none of the four marks
    // and pass through unchanged.
    std::string out;
    for (const char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

// `code` and **bold** within a line; a mark without its closing one stays as it stands.
std::string Inline(const std::string& text)
{
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        // Code is tested before bold and its content is only escaped, so `a**b**` in backticks
        // keeps its asterisks.
        if (text[at] == '`') {
            const size_t end = text.find('`', at + 1);
            if (end != std::string::npos) {
                out += "<code>" + Escaped(text.substr(at + 1, end - at - 1)) + "</code>";
                at = end + 1;
                continue;
            }
        }
        if (text.compare(at, 2, "**") == 0) {
            const size_t end = text.find("**", at + 2);
            if (end != std::string::npos) {
                // The inside of bold text goes through Inline again, so code within bold is marked
                // up too. The text gets shorter at each level, which ends the recursion.
                out += "<b>" + Inline(text.substr(at + 2, end - at - 2)) + "</b>";
                at = end + 2;
                continue;
            }
        }
        out += Escaped(std::string(1, text[at]));
        at++;
    }
    return out;
}

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    // The carriage return is trimmed at the end only, for sources with CRLF lines. A line of just
    // "\r" also comes out empty: first is 0, the search for the last character gives npos, and
    // npos + 1 wraps to a length of 0.
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::vector<std::string> Cells(const std::string& row)
{
    std::vector<std::string> cells;
    std::string line = Trimmed(row);
    // The outer bars are removed first, or they would yield an empty cell at each end.
    if (!line.empty() && line.front() == '|')
        line.erase(0, 1);
    if (!line.empty() && line.back() == '|')
        line.pop_back();
    std::string cell;
    bool inCode = false;
    for (const char c : line) {
        if (c == '`')
            inCode = !inCode;
        // A bar inside backticks belongs to the cell: "| a | `x|y` |" gives "a" and "`x|y`". The
        // backticks stay in the cell for Inline to turn into code later.
        if (c == '|' && !inCode) {
            cells.push_back(Trimmed(cell));
            cell.clear();
        } else {
            cell += c;
        }
    }
    cells.push_back(Trimmed(cell));
    return cells;
}

bool IsRule(const std::string& row)
{
    for (const std::string& cell : Cells(row)) {
        // Each cell must hold dashes, colons or spaces and not be empty, so "| --- | :-: |" is a
        // rule while "| --- | |" is an ordinary row.
        if (cell.empty() || cell.find_first_not_of("-: ") != std::string::npos)
            return false;
    }
    return true;
}

// Builds the page body line by line. At most one block is open at a time, and fText gathers a
// paragraph or list item until it ends, so that marks spanning several source lines are matched.
// Feed the lines in order through Line, then call Html once.
class Page {
public:
    void Line(const std::string& raw)
    {
        const std::string line = Trimmed(raw);
        if (line.empty()) {
            EndBlock();
            return;
        }
        if (line[0] == '#') {
            EndBlock();
            const size_t level = line.find_first_not_of('#');
            const std::string tag = std::string("h").append(std::to_string(level == 1 ? 1 : level));
            const std::string text = Inline(Trimmed(line.substr(level)));
            // A single "#" sets the title, which Html places in the masthead, and adds nothing to
            // the body; "## Notes" becomes an h2 there. With several such lines the last one is
            // the title.
            if (level == 1)
                fTitle = Trimmed(line.substr(level));
            else
                fBody += "<" + tag + ">" + text + "</" + tag + ">\n";
            return;
        }
        if (line[0] == '|') {
            if (fBlock != Block::kTable) {
                EndBlock();
                fBlock = Block::kTable;
                fBody += "<table class=limits>\n";
                fHead = true;
            }
            // The rule line writes nothing itself; it only switches the following rows from th to
            // td cells.
            if (IsRule(line)) {
                fHead = false;
                return;
            }
            const char* tag = fHead ? "th" : "td";
            fBody += "<tr>";
            for (const std::string& cell : Cells(line))
                fBody += std::string("<") + tag + ">" + Inline(cell) + "</" + tag + ">";
            fBody += "</tr>\n";
            return;
        }
        if (line.compare(0, 2, "- ") == 0) {
            if (fBlock != Block::kList) {
                EndBlock();
                fBlock = Block::kList;
                fBody += "<ul>\n";
            } else {
                // The list stays open and only the item before this one is written out.
                EndItem();
            }
            fText = line.substr(2);
            fInItem = true;
            return;
        }
        // The indent is tested on the raw line, since the trimmed one has lost it. An unindented
        // line after an item falls through, ends the list and starts a paragraph.
        if (fBlock == Block::kList && raw.compare(0, 2, "  ") == 0) {
            fText += " " + line;
            return;
        }
        if (fBlock != Block::kParagraph) {
            EndBlock();
            fBlock = Block::kParagraph;
            fText = line;
            return;
        }
        fText += " " + line;
    }

    std::string Html()
    {
        // The last block may have no blank line after it, so it is closed here before the body is
        // used.
        EndBlock();
        return "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html>\n\n<head>\n"
               "\t<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n"
               "\t<title>Celvane Scripting Reference</title>\n"
               "\t<link rel=stylesheet type=\"text/css\" href=\"scripting.css\">\n</head>\n\n<body>\n\n"
               "<div id=masthead>\n<h1>"
            + Inline(fTitle)
            + "</h1>\n<span class=subtitle><a href=\"index.html\">Scripting reference</a></span>\n</div>\n\n"
            + fBody + "\n</body>\n\n</html>\n";
    }

private:
    enum class Block { kNone, kParagraph, kList, kTable };

    void EndItem()
    {
        if (fInItem)
            fBody += "<li>" + Inline(fText) + "</li>\n";
        fInItem = false;
        fText.clear();
    }
    void EndBlock()
    {
        // With no block open nothing is written, so callers may end a block without checking
        // first.
        if (fBlock == Block::kParagraph)
            fBody += "<p>" + Inline(fText) + "</p>\n";
        if (fBlock == Block::kList) {
            // The last item must be written before the list is closed.
            EndItem();
            fBody += "</ul>\n";
        }
        if (fBlock == Block::kTable)
            fBody += "</table>\n";
        fBlock = Block::kNone;
        fText.clear();
    }

    Block fBlock = Block::kNone;
    bool fHead = false;
    bool fInItem = false;
    std::string fText;
    std::string fTitle;
    std::string fBody;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: help_page SOURCE.md OUT.html\n");
        return 1;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "help_page: cannot read %s\n", argv[1]);
        return 1;
    }
    Page page;
    for (std::string line; std::getline(in, line);)
        page.Line(line);
    const std::filesystem::path out(argv[2]);
    std::error_code ignored;
    // A failure here is not reported by itself: if the folder is really missing, writing the
    // partial file fails below and gives the message.
    std::filesystem::create_directories(out.parent_path(), ignored);
    // Written aside and renamed, so that a page cut short never stands in the Help.
    const std::filesystem::path partial = out.string() + ".part";
    {
        // Binary mode keeps the line ends as "\n" on Windows too. The inner block closes the file
        // before the rename, which Windows may refuse for an open file.
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        file << page.Html();
        // Writes are buffered, so an error may show only at the flush. A file that could not be
        // opened fails this test as well.
        if (!file.flush()) {
            std::fprintf(stderr, "help_page: cannot write %s\n", partial.c_str());
            return 1;
        }
    }
    std::error_code renamed;
    // Replaces an existing page; when it fails, the earlier page is left in place.
    std::filesystem::rename(partial, out, renamed);
    if (renamed) {
        std::fprintf(stderr, "help_page: cannot write %s: %s\n", argv[2], renamed.message().c_str());
        return 1;
    }
    return 0;
}
