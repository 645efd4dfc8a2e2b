/*
 * Turns a folder on disk into the rows of a file chooser and keeps them in a text list. ShowFolder
 * has ChooserFolderRows gather the rows first and changes the list only when that worked.
 * MouseDown then turns a double click on a row into fOpenMessage.
 */
#include "chooser_folder_list.h"

#include <unistd.h>

#include "file_dialogs.h"
#include "plat_files.h"
#include "qv_file_lister.h"
#include "qv_message.h"

namespace {

bool IsFolderPath(const std::string& path)
{
    return PlatKindOfFile(path) == PlatFileKind::kFolder;
}

std::string Joined(const std::string& folder, const std::string& name)
{
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

} // namespace

std::string ParentFolder(const std::string& folder)
{
    std::string path = folder;
    // Trailing slashes go first, so "/a/b/" gives "/a"; the size test keeps "/" whole. A name
    // without a slash comes back unchanged.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return path;
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool ChooserFolderRows(const char* folder, const FileFilter* filter, std::vector<std::string>& rows)
{
    rows.clear();
    const std::string base = folder ? folder : "";
    // Listing the names needs read permission, and finding each entry's kind needs search
    // permission.
    if (base.empty() || !IsFolderPath(base) || access(base.c_str(), R_OK | X_OK) != 0)
        return false;
    if (ParentFolder(base) != base)
        rows.push_back("../");
    // Files wait here while folders go straight into the rows, which puts folders first; within
    // each group the lister's order stays.
    std::vector<std::string> files;
    const bool hiddenToo = !filter || FilterShowsHiddenNames(*filter);
    QV_FileLister lister(base.c_str());
    while (const char* name = lister.NextFile()) {
        if (name[0] == '.' && !hiddenToo)
            continue;
        if (IsFolderPath(Joined(base, name)))
            rows.push_back(std::string(name) + "/");
        else if (!filter || FileMatchesFilter(*filter, name))
            files.push_back(name);
    }
    rows.insert(rows.end(), files.begin(), files.end());
    return true;
}

ChooserFolderList::ChooserFolderList(int32_t message, int32_t openMessage)
    : QV_TextList(message)
    , fOpenMessage(openMessage)
{
}

bool ChooserFolderList::ShowFolder(const char* folder, const FileFilter* filter)
{
    std::vector<std::string> rows;
    if (!ChooserFolderRows(folder, filter, rows))
        return false;
    // Rows go straight into the array: one redraw for the whole folder.
    for (int32_t i = 0; i < fItems.fCount; ++i)
        delete static_cast<QV_String*>(fItems.fItems[i]);
    fItems.fCount = 0;
    for (const std::string& row : rows)
        fItems.Append(new QV_String(row.c_str()));
    // The old selection and scroll position refer to rows that are gone.
    fSelItem = -1;
    fScrollY = 0;
    UpdateBar();
    SetSelItem(0);
    return true;
}

void ChooserFolderList::MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* message)
{
    // Taken before the base class moves the selection: a double click opens a row only if that row
    // was already selected, not when the two presses hit different rows.
    const int32_t before = SelItem();
    QV_TextList::MouseDown(x, y, button, modifiers, message);
    bool doubleClick = false;
    if (message && message->FindBool("doubleclick", doubleClick) && doubleClick && SelItem() >= 0
        && SelItem() == before)
        PostMessage(fOpenMessage);
}
