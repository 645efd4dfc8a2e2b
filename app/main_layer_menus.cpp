// The menu bar's menus, each a table of items in menu order.
#include "main_layer.h"

#include "app_folders.h"
#include "command_ids.h"
#include "message_ids.h"
#include "qv_app.h"
#include "qv_menu.h"
#include "qv_menu_bar.h"
#include "scripts_menu.h"
#include "web_addresses.h"

#include <iterator>

namespace {

// One item: its localized label and shortcut (see SplitMenuLabel), the command it sends and the
// shortcut's modifiers; no label makes a separator.
struct MenuEntry {
    // Before the = stands the key of the translation, and after it the English text, whose last
    // character is the shortcut. "SaveS" is Save with S. "Clear " ends in a space, which means no
    // shortcut, so that space must stay or the r would be taken for one.
    const char* label;
    int32_t command;
    // The letter and this value together must be unique across the tables: Undo and Redo both use
    // Z and differ only here.
    int32_t modifiers = 0;
};

constexpr MenuEntry kSeparator { nullptr, 0 };

// File: the items before Open Recent, those between it and Import, and those after Import.
const MenuEntry kFileOpenItems[] = {
    { "/Menus/File/New=NewN", CMD_NEW },
    { "/Menus/File/Open=Open...O", CMD_OPEN },
};

// Ends with a separator because the Import submenu, which cannot be a row of a table, is added
// straight after it.
const MenuEntry kFileSaveItems[] = {
    { "/Menus/File/Close=CloseW", CMD_CLOSE },
    kSeparator,
    { "/Menus/File/Save=SaveS", CMD_SAVE },
    { "/Menus/File/SaveAs=Save As... ", CMD_SAVE_AS },
    kSeparator,
    { "/Menus/File/ProjectSettings=Project Settings...P", CMD_PROJECT_SETTINGS, 1 },
    kSeparator,
};

// Opens with a separator to close off the Import submenu above. Quit sends a message id where the
// other rows send commands.
const MenuEntry kFileOutputItems[] = {
    kSeparator,
    { "/Menus/File/Preview=PreviewR", CMD_PREVIEW },
    { "/Menus/File/ExportAnimation=Export Animation...E", CMD_EXPORT_ANIMATION },
    { "/Menus/File/UploadToYouTube=Upload To YouTube... ", CMD_UPLOAD_VIDEO },
    { "/Menus/File/BatchExport=Batch Export... ", CMD_BATCH_EXPORT },
    kSeparator,
    { "/Menus/File/Quit=QuitQ", MSG_QUIT },
};

// After the library's own items.
const MenuEntry kImportItems[] = {
    { "/Menus/File/Import/CelvaneObject=Celvane Object... ", CMD_IMPORT_OBJECT },
    { "/Menus/File/Import/Image=Image... ", CMD_IMPORT_IMAGE },
    { "/Menus/File/Import/Movie=Movie... ", CMD_IMPORT_MOVIE },
    { "/Menus/File/Import/AudioFile=Audio File... ", CMD_IMPORT_AUDIO },
    // Drawings made elsewhere have no other way in.
    { "/Menus/File/Import/IllustratorFile=Illustrator File... ", CMD_IMPORT_ILLUSTRATOR },
    { "/Menus/File/Import/EPSFile=EPS File... ", CMD_IMPORT_EPS },
    // Models came in only by dropping them; the command opens its own chooser.
    { "/Menus/File/Import/OBJModel=OBJ Model... ", CMD_IMPORT_OBJ },
};

// Select None and Select Connected have no letter here, but NavigationKey posts the same commands
// for Return and for Tab without modifiers.
const MenuEntry kEditItems[] = {
    { "/Menus/Edit/Undo=UndoZ", CMD_UNDO },
    { "/Menus/Edit/Redo=RedoZ", CMD_REDO, 1 },
    kSeparator,
    { "/Menus/Edit/Cut=CutX", CMD_CUT },
    { "/Menus/Edit/Copy=CopyC", CMD_COPY },
    { "/Menus/Edit/Paste=PasteV", CMD_PASTE },
    { "/Menus/Edit/Clear=Clear ", CMD_CLEAR },
    kSeparator,
    { "/Menus/Edit/SelectAll=Select AllA", CMD_SELECT_ALL },
    { "/Menus/Edit/SelectNone=Select None ", CMD_SELECT_NONE },
    { "/Menus/Edit/SelectInverse=Select InverseI", CMD_SELECT_INVERSE },
    { "/Menus/Edit/SelectConnected=Select Connected ", CMD_SELECT_CONNECTED },
    kSeparator,
    { "/Menus/Edit/Preferences=Preferences... ", CMD_PREFERENCES },
};

// Some letters are shared with other menus and told apart by the modifiers. Plain P is Peak, while
// Project Settings in the File menu has P with 1; S with 1 shows all shapes, while plain S saves.
const MenuEntry kDrawItems[] = {
    { "/Menus/Draw/InsertText=Insert Text...T", CMD_INSERT_TEXT },
    kSeparator,
    { "/Menus/Draw/Peak=PeakP", CMD_PEAK },
    { "/Menus/Draw/Smooth=SmoothM", CMD_SMOOTH },
    kSeparator,
    { "/Menus/Draw/RaiseShape=Raise Shape ", CMD_RAISE_SHAPE },
    { "/Menus/Draw/LowerShape=Lower Shape ", CMD_LOWER_SHAPE },
    { "/Menus/Draw/RaiseToFront=Raise To Front ", CMD_RAISE_TO_FRONT },
    { "/Menus/Draw/LowerToBack=Lower To Back ", CMD_LOWER_TO_BACK },
    kSeparator,
    { "/Menus/Draw/HideShape=Hide ShapeH", CMD_HIDE_SHAPE, 1 },
    { "/Menus/Draw/ShowAllShapes=Show All ShapesS", CMD_SHOW_ALL_SHAPES, 1 },
    kSeparator,
    { "/Menus/Draw/ResetPoints=Reset Points ", CMD_RESET_POINTS },
    { "/Menus/Draw/ResetAllPoints=Reset All Points ", CMD_RESET_ALL_POINTS },
    kSeparator,
    { "/Menus/Draw/SnapPointsToGrid=Snap Points To Grid ", CMD_SNAP_POINTS_TO_GRID },
    { "/Menus/Draw/ResetLineWidth=Reset Line Width ", CMD_RESET_LINE_WIDTH },
    { "/Menus/Draw/RandomLineWidth=Random Line Width... ", CMD_RANDOM_LINE_WIDTH },
};

// Hide Controlled Bones is a switch. CheckToggles sets its mark by command id, so the row can move
// within the table without other changes.
const MenuEntry kBoneItems[] = {
    { "/Menus/Bone/ReleasePoints=Release Points ", CMD_RELEASE_POINTS },
    { "/Menus/Bone/FlexiBindPoints=Flexi-Bind Points ", CMD_FLEXI_BIND_POINTS },
    kSeparator,
    { "/Menus/Bone/ReleaseLayer=Release Layer ", CMD_RELEASE_LAYER },
    { "/Menus/Bone/FlexiBindLayer=Flexi-Bind Layer ", CMD_FLEXI_BIND_LAYER },
    kSeparator,
    { "/Menus/Bone/HideControlledBones=Hide Controlled Bones ", CMD_HIDE_CONTROLLED_BONES },
    kSeparator,
    { "/Menus/Bone/TrackBoneToVideo=Track Bone To Video... ", CMD_TRACK_BONE_TO_VIDEO },
    kSeparator,
    { "/Menus/Bone/ResetBone=Reset Bone ", CMD_RESET_BONE },
    { "/Menus/Bone/ResetAllBones=Reset All Bones ", CMD_RESET_ALL_BONES },
};

// No row here has a shortcut, so each label keeps its closing space. CheckToggles sets the marks
// of Allow Frame Skipping and Mute Audio.
const MenuEntry kAnimationItems[] = {
    { "/Menus/Animation/AllowFrameSkipping=Allow Frame Skipping ", CMD_ALLOW_FRAME_SKIPPING },
    kSeparator,
    { "/Menus/Animation/ClearLayerAnimation=Clear Animation From Layer ", CMD_CLEAR_LAYER_ANIMATION },
    { "/Menus/Animation/ClearDocumentAnimation=Clear Animation From Document ", CMD_CLEAR_DOCUMENT_ANIMATION },
    { "/Menus/Animation/ResetAllChannels=Reset All Layer Channels ", CMD_RESET_ALL_CHANNELS },
    { "/Menus/Animation/SetLayerStartTime=Set Layer Start Time ", CMD_SET_LAYER_START_TIME },
    kSeparator,
    { "/Menus/Animation/SelectAllKeyframes=Select All Keyframes ", CMD_SELECT_ALL_KEYFRAMES },
    { "/Menus/Animation/RescaleKeyframes=Rescale Keyframes... ", CMD_RESCALE_KEYFRAMES },
    { "/Menus/Animation/CopyCurrentFrame=Copy Current Frame... ", CMD_COPY_CURRENT_FRAME },
    kSeparator,
    { "/Menus/Animation/BlendMorphs=Blend Morphs... ", CMD_BLEND_MORPHS },
    kSeparator,
    { "/Menus/Animation/TrackLayerToVideo=Track Layer To Video... ", CMD_TRACK_LAYER_TO_VIDEO },
    kSeparator,
    { "/Menus/Animation/MuteAudio=Mute Audio ", CMD_MUTE_AUDIO },
    { "/Menus/Animation/RestartAudioTrack=Restart Audio Track ", CMD_RESTART_AUDIO_TRACK },
    { "/Menus/Animation/AudioLevel=Audio Level... ", CMD_AUDIO_LEVEL },
};

// A table of one row, since the Camera View submenu has to come between Reset and the rest.
const MenuEntry kViewResetItems[] = {
    { "/Menus/View/Reset=Reset ", CMD_RESET_VIEW },
};

// Starts with a separator to set off the Camera View submenu before it. The marks for the grid,
// the safe area and the output come from gToggles, while Show Tracing Image follows the current
// canvas's own fShowTracing.
const MenuEntry kViewItems[] = {
    kSeparator,
    { "/Menus/View/ShowGrid=Show GridG", CMD_SHOW_GRID },
    // Checked while snapping is off: the grid snaps until this is ticked.
    { "/Menus/View/DisableGridSnapping=Disable Grid SnappingG", CMD_DISABLE_GRID_SNAPPING, 1 },
    { "/Menus/View/GridSettings=Grid Settings... ", CMD_GRID_SETTINGS },
    kSeparator,
    { "/Menus/View/ShowSafeArea=Show Safe AreaA", CMD_SHOW_SAFE_AREA, 1 },
    { "/Menus/View/ShowOutputOnly=Show Output OnlyJ", CMD_SHOW_OUTPUT_ONLY },
    kSeparator,
    { "/Menus/View/SelectTracingImage=Select Tracing Image... ", CMD_SELECT_TRACING_IMAGE },
    { "/Menus/View/ShowTracingImage=Show Tracing ImageT", CMD_SHOW_TRACING_IMAGE, 1 },
    kSeparator,
    { "/Menus/View/ClearOnionSkins=Clear Onion Skins ", CMD_CLEAR_ONION_SKINS },
};

// The views of the scene from outside, around the document's camera (3D documents).
const MenuEntry kCameraItems[] = {
    { "/Menus/View/CameraView/Front=Front ", CMD_CAMERA_FRONT },
    { "/Menus/View/CameraView/Top=Top ", CMD_CAMERA_TOP },
    { "/Menus/View/CameraView/Right=Right ", CMD_CAMERA_RIGHT },
    { "/Menus/View/CameraView/Back=Back ", CMD_CAMERA_BACK },
    { "/Menus/View/CameraView/Bottom=Bottom ", CMD_CAMERA_BOTTOM },
    { "/Menus/View/CameraView/Left=Left ", CMD_CAMERA_LEFT },
};

// UpdateMenus ticks the first four by number, as CMD_TOOLS_PANEL + 0 to + 3 for tools, layers,
// timeline and style, so those ids must stay consecutive and in that order. The rows themselves
// may move, since a mark is set by id.
const MenuEntry kWindowItems[] = {
    { "/Menus/Window/Tools=Tools ", CMD_TOOLS_PANEL },
    { "/Menus/Window/Layers=Layers ", CMD_LAYERS_PANEL },
    { "/Menus/Window/Timeline=Timeline[", CMD_TIMELINE_PANEL },
    { "/Menus/Window/Style=Style]", CMD_STYLE_PANEL },
    { "/Menus/Window/Actions=Actions ", CMD_ACTIONS },
    { "/Menus/Window/Library=LibraryL", CMD_LIBRARY, 1 },
    { "/Menus/Window/LuaConsole=Lua Console ", CMD_LUA_CONSOLE },
};

// BuildMenus disables Online Tutorials, Buy Content and Check For Updates when they have no web
// address. A new row that opens a web page has to join the list there to be treated the same way.
const MenuEntry kHelpItems[] = {
    { "/Menus/Help/QuickStartGuide...=Quick Start Guide... ", CMD_QUICK_START },
    { "/Menus/Help/Help...=Help... ", CMD_HELP },
    { "/Menus/Help/ScriptLimits=What Scripts May Not Do... ", CMD_SCRIPT_LIMITS },
    { "/Menus/Help/OpenContentLibrary=Open Content Library... ", CMD_OPEN_CONTENT_LIBRARY },
    { "/Menus/Help/OnlineTutorials=Online Tutorials... ", CMD_ONLINE_TUTORIALS },
    { "/Menus/Help/WelcomeScreen=Welcome Screen... ", CMD_WELCOME_SCREEN },
    kSeparator,
    { "/Menus/Help/AboutCelvanePomra=About Celvane Pomra... ", CMD_ABOUT },
    { "/Menus/Help/AboutScripts=About Scripts... ", CMD_ABOUT_SCRIPTS },
    kSeparator,
    { "/Menus/Help/BuyContent=Buy Content... ", CMD_BUY_CONTENT },
    { "/Menus/Help/CheckForUpdates=Check For Updates... ", CMD_CHECK_FOR_UPDATES },
};

// Taking the array by reference lets the compiler work out N, so the tables need no closing row.
template <size_t N>
void AddMenuItems(QV_Menu* menu, const MenuEntry (&entries)[N])
{
    // A null label must not go through Localize; it reaches AddMenuItem as null and makes a
    // separator.
    for (const MenuEntry& entry : entries)
        AddMenuItem(menu, entry.label ? Localize(entry.label) : nullptr, entry.command, entry.modifiers);
}

template <size_t N>
QV_Menu* MakeMenu(const char* title, const MenuEntry (&entries)[N])
{
    auto* menu = new QV_Menu(Localize(title));
    AddMenuItems(menu, entries);
    return menu;
}

} // namespace

// Menus stand in the bar in the order they are added here. Until this has run, UpdateMenus finds
// no bar and returns at once.
void MainLayer::BuildMenus()
{
    // The right edge belongs to the frame, so left 0 and right 799 give a width of 800. Without
    // the 1 the bar would end one short.
    const int32_t width = fFrame.right - fFrame.left + 1;
    fMenuBar = new QV_MenuBar();
    fMenuBar->MoveTo(0, 0);
    fMenuBar->ResizeTo(width, fMenuBar->Size().y);
    fMenuBar->AddMenu(BuildFileMenu());
    fMenuBar->AddMenu(MakeMenu("/Menus/Edit/Edit=Edit", kEditItems));
    fMenuBar->AddMenu(MakeMenu("/Menus/Draw/Draw=Draw", kDrawItems));
    fMenuBar->AddMenu(MakeMenu("/Menus/Bone/Bone=Bone", kBoneItems));
    fMenuBar->AddMenu(MakeMenu("/Menus/Animation/Animation=Animation", kAnimationItems));
    fScriptsMenu = new ScriptsMenu(Localize("/Menus/Scripts/Scripts=Scripts"));
    fScriptsMenu->Rebuild(Registry(), this);
    fMenuBar->AddMenu(fScriptsMenu);
    fMenuBar->AddMenu(BuildViewMenu());
    fMenuBar->AddMenu(MakeMenu("/Menus/Window/Window=Window", kWindowItems));
    fMenuBar->AddMenu(MakeMenu("/Menus/Help/Help=Help", kHelpItems));
    // A page the installation gave no address for is not offered.
    for (int32_t id : { CMD_ONLINE_TUTORIALS, CMD_BUY_CONTENT, CMD_CHECK_FOR_UPDATES })
        fMenuBar->SetEnabled(id, !WebCommandAddress(id).IsEmpty());
    // KeyForTool looks for the bar through fMainView to tell menu shortcuts from the tool's keys,
    // so the bar has to be the main view.
    SetMainView(fMenuBar);
}

// The calls follow the menu from top to bottom: New and Open, recent files, Close and Save,
// Import, then output and Quit. Moving a call moves its items.
QV_Menu* MainLayer::BuildFileMenu()
{
    auto* file = MakeMenu("/Menus/File/File=File", kFileOpenItems);
    fFileMenu = file;
    fRecentMenu = new QV_Menu(Localize("/Menus/File/OpenRecent/OpenRecent=Open Recent"));
    // The slots get a placeholder text, and UpdateRecentMenu is called once they exist. The slot
    // number is part of the command: the third has i = 2 and sends CMD_RECENT_FIRST + 2.
    for (int32_t i = 0; i < kRecentFileCount; i++)
        AddMenuItem(fRecentMenu, "-", CMD_RECENT_FIRST + i);
    fRecentMenu->fTarget = this;
    file->AddSubmenu(fRecentMenu, Localize("/Menus/File/OpenRecent/OpenRecent=Open Recent"));
    UpdateRecentMenu();
    AddMenuItems(file, kFileSaveItems);
    auto* import = new QV_Menu(Localize("/Menus/File/Import/Import=Import"));
    QV_Path library = AppFolder();
    library.Append("Library");
    BuildLibraryMenu(import, library.CString(), fLibraryItems);
    // Without library items a separator would be the first thing in the menu, so it is added only
    // when something stands above it.
    if (import->CountItems() > 0)
        AddMenuItem(import, nullptr, 0);
    AddMenuItems(import, kImportItems);
    import->fTarget = this;
    file->AddSubmenu(import, Localize("/Menus/File/Import/Import=Import"));
    AddMenuItems(file, kFileOutputItems);
    return file;
}

// The submenu gets its own target, as those in BuildFileMenu do, so that its commands come to this
// layer. It must be added before kViewItems, whose first row is the separator below it.
QV_Menu* MainLayer::BuildViewMenu()
{
    auto* view = MakeMenu("/Menus/View/View=View", kViewResetItems);
    auto* camera = MakeMenu("/Menus/View/CameraView/CameraView=Camera View", kCameraItems);
    camera->fTarget = this;
    view->AddSubmenu(camera, Localize("/Menus/View/CameraView/CameraView=Camera View"));
    AddMenuItems(view, kViewItems);
    return view;
}
