/*
 * Runs the modal open and save choosers and turns what was typed or picked into one full path. The
 * Run functions choose a start folder, build the dialog around a local string and pass both to
 * RunChooser. On OK, OnValidate either keeps the dialog up or settles fChosen; ExchangeData then
 * copies that to the local string, and RunChooser dispatches it to the handler. Names are resolved
 * against fFolder, so the list and fFolder have to change together.
 */
#include "file_dialogs.h"

#include <algorithm>
#include <cstdlib>
#include <strings.h>

#include "chooser_folder_list.h"
#include "message_ids.h"
#include "plat_beep.h"
#include "plat_files.h"
#include "qv_alert.h"
#include "qv_app.h"
#include "qv_button.h"
#include "qv_layout_view.h"
#include "qv_menu.h"
#include "qv_message.h"
#include "qv_popup_menu.h"
#include "qv_static_text.h"
#include "qv_text_control.h"

namespace {

// Written once a file is confirmed; browsing and then cancelling leaves it alone.
QV_String gLastChooserFolder;

// File-type items count down from MSG_CHOOSER_FIRST_TYPE.
constexpr int32_t kChooserMaxTypes = 100;

bool IsFolder(const std::string& path)
{
    return PlatKindOfFile(path) == PlatFileKind::kFolder;
}

std::string Join(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() == '/' || name.front() == '/')
        return folder + name;
    return folder + "/" + name;
}

// Matches the whole name by recursion: a star tries the rest of the pattern against one tail of
// the name after another. For "*.png" and "a.PNG" the tail "a.PNG" fails at its first character,
// then ".PNG" matches.
bool WildcardMatch(const char* pattern, const char* name)
{
    for (; *pattern; ++pattern, ++name) {
        if (*pattern == '*') {
            while (pattern[1] == '*')
                ++pattern;
            for (const char* rest = name;; ++rest) {
                if (WildcardMatch(pattern + 1, rest))
                    return true;
                // Tested after the match, so the empty tail gets its turn too; this lets a
                // trailing star match up to the end.
                if (!*rest)
                    return false;
            }
        }
        if (!*name)
            return false;
        if (*pattern != '?'
            && std::tolower(static_cast<unsigned char>(*pattern))
                != std::tolower(static_cast<unsigned char>(*name)))
            return false;
    }
    return !*name;
}

// "/a/b" gives "/a", and "/a" gives "/" rather than an empty folder.
QV_String FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return QV_String("");
    return QV_String(slash == 0 ? "/" : path.substr(0, slash).c_str());
}

} // namespace

int32_t ChooserTypeMessage(int32_t index)
{
    return MSG_CHOOSER_FIRST_TYPE - index;
}

// Cuts the text at each "!" and then takes the parts in pairs. Null or empty text gives an empty
// list, and a closing "!" adds no empty part.
std::vector<FileFilter> ParseFileFilters(const char* text)
{
    std::vector<FileFilter> filters;
    const std::string all = text ? text : "";
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < all.size()) {
        const size_t bang = all.find('!', start);
        parts.push_back(all.substr(start, bang == std::string::npos ? std::string::npos : bang - start));
        if (bang == std::string::npos)
            break;
        start = bang + 1;
    }
    // A last description without patterns is dropped: "PNG!*.png!All" has three parts and gives
    // one filter.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        FileFilter filter;
        filter.description = parts[i];
        size_t from = 0;
        const std::string& patterns = parts[i + 1];
        while (from <= patterns.size()) {
            const size_t semi = patterns.find(';', from);
            const std::string one
                = patterns.substr(from, semi == std::string::npos ? std::string::npos : semi - from);
            if (!one.empty())
                filter.patterns.push_back(one);
            if (semi == std::string::npos)
                break;
            from = semi + 1;
        }
        filters.push_back(filter);
    }
    return filters;
}

bool FilterShowsHiddenNames(const FileFilter& filter)
{
    for (const std::string& pattern : filter.patterns) {
        if (pattern == "*.*" || pattern == "*")
            return true;
    }
    return false;
}

bool FileMatchesFilter(const FileFilter& filter, const char* name)
{
    if (!name || !*name)
        return false;
    // Hidden names are settled before the patterns are tried: "*.png" refuses ".a.png" although
    // the wildcard would match it.
    if (name[0] == '.')
        return FilterShowsHiddenNames(filter);
    for (const std::string& pattern : filter.patterns) {
        // The wildcard match would demand a dot for "*.*" and refuse a name such as "Makefile".
        if (pattern == "*.*" || WildcardMatch(pattern.c_str(), name))
            return true;
    }
    return false;
}

// A given or remembered folder that is no longer a folder falls through to the next choice; "/"
// stands in when HOME is unset or empty.
QV_String ChooserStartFolder(const char* folder)
{
    if (folder && *folder && IsFolder(folder))
        return QV_String(folder);
    if (!gLastChooserFolder.IsEmpty() && IsFolder(gLastChooserFolder.CString()))
        return gLastChooserFolder;
    const char* home = std::getenv("HOME");
    return QV_String(home && *home ? home : "/");
}

// Saving works on the text alone and leaves the question of an existing file to OnValidate;
// opening returns what PlatFindFile found. Trailing spaces are cut first, and a name ending in "/"
// counts as unusable.
QV_String ResolveChosenPath(const char* folder, const char* typed, bool save, const char* defaultExtension)
{
    std::string name = typed ? typed : "";
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    if (name.empty() || name.back() == '/')
        return QV_String("");
    std::string path = name.front() == '/' ? name : Join(folder ? folder : "", name);
    if (save) {
        const size_t slash = path.find_last_of('/');
        // The dot is looked for in the last component alone, so "/v1.2/clip" with extension "avi"
        // still becomes "/v1.2/clip.avi".
        const std::string base = path.substr(slash == std::string::npos ? 0 : slash + 1);
        if (base.find('.') == std::string::npos && defaultExtension && *defaultExtension)
            path += std::string(".") + defaultExtension;
        return QV_String(path.c_str());
    }
    const size_t slash = path.find_last_of('/');
    const std::string found = PlatFindFile(path.substr(0, slash), path.substr(slash + 1));
    return QV_String(found.c_str());
}

// The list is unfiltered until SetFilter is called. The string behind result has to outlive the
// dialog's run, because ExchangeData writes to it on OK.
FileChooserDialog::FileChooserDialog(const char* title, QV_Wnd* owner, bool save, const char* folder,
    const char* proposedName, const char* defaultExtension, QV_String* result)
    : QV_Dialog(title, owner)
    , fSave(save)
    , fFolder(folder ? folder : "")
    , fDefaultExtension(defaultExtension ? defaultExtension : "")
    , fPathField(nullptr)
    , fResult(result)
    , fList(nullptr)
    , fHasFilter(false)
    , fTypes(nullptr)
{
    std::string shown = Join(fFolder.CString(), proposedName && *proposedName ? proposedName : "");
    auto* content = new QV_LayoutView(true, 8, 8, 8);
    fPathField = new QV_TextControl(400, shown.c_str(), 0, FIELD_TEXT);
    content->AddChild(fPathField, ALIGN_LEFT);
    fList = new ChooserFolderList(MSG_CHOOSER_ROW, MSG_CHOOSER_OPEN);
    fList->SetSize(400, 240);
    fList->ShowFolder(fFolder.CString(), nullptr);
    content->AddChild(fList, ALIGN_LEFT);
    if (!save) {
        fTypes = new QV_PopupMenu(400, true);
        fTypes->SetMenu(new QV_Menu(Localize("/Strings/FileChooser/Types=File types")));
        content->AddChild(fTypes, ALIGN_LEFT);
    }
    content->PushH(ALIGN_RIGHT, 8);
    auto* ok = new QV_Button(Localize("/Strings/OK=OK"), MSG_OK, 64, true, FOLLOW_LEFT | FOLLOW_TOP);
    auto* cancel
        = new QV_Button(Localize("/Strings/Cancel=Cancel"), MSG_CANCEL, 64, false, FOLLOW_LEFT | FOLLOW_TOP);
    content->AddChild(ok, ALIGN_CENTER);
    content->AddChild(cancel, ALIGN_CENTER);
    content->Pop();
    AddView(content);
    fDefaultButton = ok;
    fCancelButton = cancel;
    fInitialFocus = fPathField;
}

// Returns true only once fChosen holds the final path. Folders are dealt with first, so naming one
// browses into it instead of choosing it.
bool FileChooserDialog::OnValidate()
{
    std::string typed = fPathField->Value();
    // The field starts with the shown folder; what stands after it is the name.
    const std::string prefix = Join(fFolder.CString(), "");
    // With "/home/u" shown, "/home/u/a.png" becomes "a.png", which is also what the not-found
    // alert shows. A field holding just the folder is left whole, so it is seen as a folder below
    // and listed again.
    if (!prefix.empty() && typed.rfind(prefix, 0) == 0 && typed.size() > prefix.size())
        typed = typed.substr(prefix.size());
    const std::string full
        = typed.empty() ? "" : (typed.front() == '/' ? typed : Join(fFolder.CString(), typed));
    if (!full.empty() && IsFolder(full)) {
        // A folder typed or picked becomes the shown folder.
        OpenFolder(full);
        return false;
    }
    const QV_String path
        = ResolveChosenPath(fFolder.CString(), typed.c_str(), fSave, fDefaultExtension.CString());
    QV_Wnd* window = fWindow;
    if (path.IsEmpty()) {
        // An empty field, or an unusable name when saving, is turned down without an alert.
        if (!fSave && !typed.empty())
            Alert(window, ALERT_WARNING, Localize("/Strings/FileChooser/NotFound=The file was not found:"),
                typed.c_str(), nullptr, Localize("/Strings/OK=OK"), nullptr, nullptr);
        return false;
    }
    if (fSave && PlatKindOfFile(path.CString()) != PlatFileKind::kMissing) {
        const QV_String name = path.AfterLast('/');
        const int32_t answer = Alert(window, ALERT_QUESTION, name.CString(),
            Localize("/Strings/FileChooser/Exists=already exists. Replace it?"), nullptr,
            Localize("/Strings/FileChooser/Replace=Replace"), Localize("/Strings/Cancel=Cancel"), nullptr);
        // Answer 0 is Replace; any other returns to the chooser with the field as it was.
        if (answer != 0)
            return false;
    }
    fChosen = path;
    return true;
}

void FileChooserDialog::ExchangeData(bool apply)
{
    if (!apply || fChosen.IsEmpty())
        return;
    if (fResult)
        *fResult = fChosen;
    // Taken from the file and not from fFolder, as an absolute path typed in may lie elsewhere.
    gLastChooserFolder = FolderOf(fChosen.CString());
}

void FileChooserDialog::HandleMessage(QV_Message* message)
{
    const int32_t what = message ? message->fWhat : 0;
    if (what == MSG_CHOOSER_ROW) {
        const std::string row = fList->SelItemLabel();
        // Replaces the whole field, so a row picked while saving drops the proposed name.
        if (!row.empty())
            fPathField->SetValue(Join(Join(fFolder.CString(), ""), row).c_str());
        return;
    }
    const int32_t type = MSG_CHOOSER_FIRST_TYPE - what;
    // Messages of other kinds reach this subtraction too, hence both bounds: with three filters, 0
    // to 2 are file types.
    if (type >= 0 && type < int32_t(fFilters.size())) {
        SetFilter(fFilters[size_t(type)]);
        return;
    }
    if (what == MSG_CHOOSER_OPEN) {
        // As OK would: a folder opens, a file is chosen.
        PostMessage(MSG_OK);
        return;
    }
    QV_Dialog::HandleMessage(message);
}

// Keeps a copy in the dialog, so the pointer given to the list does not depend on the argument's
// lifetime.
void FileChooserDialog::SetFilter(const FileFilter& filter)
{
    fFilter = filter;
    fHasFilter = true;
    fList->ShowFolder(fFolder.CString(), &fFilter);
}

void FileChooserDialog::SetFilters(const std::vector<FileFilter>& filters)
{
    fFilters.assign(filters.begin(), filters.begin() + std::min<size_t>(filters.size(), kChooserMaxTypes));
    if (fTypes) {
        QV_Menu* menu = fTypes->Menu();
        menu->RemoveAllItems();
        for (size_t i = 0; i < fFilters.size(); ++i)
            menu->AddItem(fFilters[i].description.c_str(), 0, ChooserTypeMessage(int32_t(i)));
        menu->SetChecked(ChooserTypeMessage(0), true);
        fTypes->Redraw(true);
    }
    // Brings the list in line with the item checked above; an empty set leaves the current filter
    // in force.
    if (!fFilters.empty())
        SetFilter(fFilters.front());
}

bool FileChooserDialog::OpenFolder(const std::string& folder)
{
    std::string target = folder;
    // "name/../" leads to the folder above the shown one.
    while (target.size() >= 3 && target.compare(target.size() - 3, 3, "/..") == 0)
        target = ParentFolder(target.substr(0, target.size() - 3));
    if (target.size() >= 4 && target.compare(target.size() - 4, 4, "/../") == 0)
        target = ParentFolder(target.substr(0, target.size() - 4));
    // The list is tried first: fFolder and the field change only after it succeeds, so after a
    // failure names still resolve against the old folder.
    if (!fList->ShowFolder(target.c_str(), fHasFilter ? &fFilter : nullptr)) {
        Alert(fWindow, ALERT_WARNING,
            Localize("/Strings/FileChooser/CannotRead=The folder cannot be read:"), target.c_str(), nullptr,
            Localize("/Strings/OK=OK"), nullptr, nullptr);
        return false;
    }
    fFolder = target.c_str();
    // Drops any name in the field. With all of it selected, typing replaces the folder text, and
    // the bare name then resolves against fFolder.
    fPathField->SetValue(Join(target, "").c_str());
    fPathField->SelectAll();
    return true;
}

namespace {

// The chosen string has to be the one the dialog was built with. The message lives on the stack,
// so a handler that needs the path later has to copy it. Without a handler the result is still
// true.
bool RunChooser(FileChooserDialog* dialog, QV_String& chosen, QV_Handler* handler, int32_t messageId)
{
    if (dialog->DoModal() != MSG_OK || chosen.IsEmpty())
        return false;
    if (handler) {
        QV_Message message(messageId);
        message.AddString("path", chosen.CString());
        handler->DispatchMessage(&message);
    }
    return true;
}

} // namespace

// The filter arguments are joined with "!" and parsed again, so the pattern may carry further
// filters: "*.png!All Files!*.*" gives two.
bool RunOpenFileDialog(const char* title, QV_Handler* handler, QV_Wnd* owner, int32_t messageId,
    const char* filterDescription, const char* filterPattern)
{
    QV_String chosen;
    const QV_String folder = ChooserStartFolder(nullptr);
    auto* dialog = new FileChooserDialog(title, owner, false, folder.CString(), "", "", &chosen);
    const std::string text = std::string(filterDescription && *filterDescription ? filterDescription : "All Files")
        + "!" + (filterPattern && *filterPattern ? filterPattern : "*.*");
    dialog->SetFilters(ParseFileFilters(text.c_str()));
    return RunChooser(dialog, chosen, handler, messageId);
}

void RunSaveFileDialog(const char* title, QV_Handler* handler, QV_Wnd* owner, int32_t messageId,
    const char* defaultName, const char* initialFolder)
{
    QV_String chosen;
    const QV_String folder = ChooserStartFolder(initialFolder);
    QV_String extension;
    QV_String name = "Untitled";
    if (defaultName && *defaultName) {
        name = defaultName;
        // From "movie.avi" the default extension is "avi", so typing just "clip" yields
        // "clip.avi"; "Untitled" sets none.
        if (name.FindLastChar('.') >= 0)
            extension = name.AfterLast('.');
    }
    auto* dialog = new FileChooserDialog(
        title, owner, true, folder.CString(), name.CString(), extension.CString(), &chosen);
    RunChooser(dialog, chosen, handler, messageId);
}
