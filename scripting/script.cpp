/*
 * Carries callbacks from the application into a script's global table. A callback begins a
 * registry call by table and method name, pushes its records, runs the method and then invalidates
 * the script's references to those records. ReadInfo has to come first, since it sets the table
 * name that the later calls look their methods up on. Callbacks that may edit the document take an
 * EditNote before the script runs and drop it afterwards, so a gesture that changed nothing leaves
 * no undo step behind.
 */
#include "script.h"

#include "binding_conventions.h"
#include "interface_colors.h"
#include "qv_cursor.h"
#include "script_events.h"
#include "script_interface.h"
#include "script_registry.h"
#include "vorndoc.h"

namespace {

constexpr const char* kInterfaceType = "ScriptInterface";

} // namespace

// These texts stay in place when the script lacks the method that would replace them.
Script::Script(ScriptRegistry* registry)
    : fName("???")
    , fVersion("???")
    , fDescription("???")
    , fCreator("???")
    , fRegistry(registry)
{
}

Script::~Script() = default;

void Script::ReadText(const char* method, QV_String& field)
{
    // The field is touched only once the call has begun, so a missing method leaves the text it
    // held before.
    if (fRegistry->BeginScriptCall(fTableName.CString(), method) == kScriptOK)
        fRegistry->CallScriptString(field);
}

int32_t Script::ReadInfo(const char* tableName)
{
    // Set before the reads below, because ReadText finds each method through fTableName.
    fTableName = tableName;
    ReadText("Name", fName);
    ReadText("Version", fVersion);
    ReadText("Description", fDescription);
    ReadText("Creator", fCreator);
    return 0;
}

bool Script::Call(const char* method, const Argument* arguments, int32_t count, bool collect)
{
    // Nothing has been pushed yet at this return, so there is nothing to invalidate.
    if (fTableName.IsEmpty() || fRegistry->BeginScriptCall(fTableName.CString(), method) != kScriptOK)
        return false;
    // Array order is the order of the script's parameters.
    for (int32_t i = 0; i < count; i++)
        fRegistry->PushObject(arguments[i].object, arguments[i].typeName);
    fRegistry->CallScript();
    Forget(arguments, count);
    if (collect)
        fRegistry->CollectGarbageStep();
    // True means the call was made; an error raised inside the method is not reported here.
    return true;
}

void Script::Forget(const Argument* arguments, int32_t count)
{
    // A reference is found by object and type name together, so the pairs have to be the ones that
    // were pushed.
    for (int32_t i = 0; i < count; i++)
        QV_LuaInvalidateObject(fRegistry->fState, arguments[i].object, arguments[i].typeName);
}

void Script::LoadPrefs(ScriptPrefs* prefs)
{
    const Argument arguments[] = { { prefs, "ScriptPrefs" } };
    Call("LoadPrefs", arguments, 1, false);
}

void Script::SavePrefs(ScriptPrefs* prefs)
{
    const Argument arguments[] = { { prefs, "ScriptPrefs" } };
    Call("SavePrefs", arguments, 1, false);
}

void Script::ResetPrefs()
{
    Call("ResetPrefs", nullptr, 0, false);
}

bool Script::IsEnabled(ScriptInterface* record)
{
    // Stays true when there is no such method. The sequence of Call is spelled out here because
    // Call hands back no result from the script.
    bool enabled = true;
    if (fTableName.IsEmpty() || fRegistry->BeginScriptCall(fTableName.CString(), "IsEnabled") != kScriptOK)
        return enabled;
    const Argument arguments[] = { { record, kInterfaceType } };
    fRegistry->PushObject(record, kInterfaceType);
    fRegistry->CallScriptBool(enabled);
    Forget(arguments, 1);
    fRegistry->CollectGarbageStep();
    return enabled;
}

EditNote EditNote::Take(VornDoc* doc)
{
    // Without a document the note is empty, and its Drop does nothing.
    return doc ? EditNote { doc, doc->MarkEdit() } : EditNote {};
}

void EditNote::Drop() const
{
    if (doc)
        doc->DropUnchangedStep(mark);
}

void Script::Run(ScriptInterface* record)
{
    // Taken before the script can edit, so that the mark describes the document as it was.
    const EditNote note = EditNote::Take(record ? record->fDoc : nullptr);
    const Argument arguments[] = { { record, kInterfaceType } };
    Call("Run", arguments, 1, true);
    note.Drop();
}

MenuScript::MenuScript(ScriptRegistry* registry)
    : Script(registry)
    , fUILabel("<No Label>")
{
}

MenuScript::~MenuScript() = default;

int32_t MenuScript::ReadInfo(const char* tableName)
{
    // The base goes first: it sets the table name that the label is read through.
    Script::ReadInfo(tableName);
    ReadText("UILabel", fUILabel);
    return 0;
}

ToolScript::ToolScript(ScriptRegistry* registry)
    : Script(registry)
    , fSpacer(false)
    , fButton(false)
    , fUILabel("<No Label>")
    , fNonDragMouseMove(false)
    , fKey(0)
    , fColor(WidgetFill)
    , fCursor(nullptr)
{
}

ToolScript::~ToolScript()
{
    // The tool owns its cursor, which is null until MakeCursor succeeds.
    delete fCursor;
}

int32_t ToolScript::ReadInfo(const char* tableName)
{
    Script::ReadInfo(tableName);
    ReadText("UILabel", fUILabel);
    if (fRegistry->BeginScriptCall(fTableName.CString(), "NonDragMouseMove") == kScriptOK)
        fRegistry->CallScriptBool(fNonDragMouseMove);
    return 0;
}

void ToolScript::MakeCursor()
{
    QV_PixelBuffer raster;
    // A cursor is made once. Later changes to fCursorImage do not replace it.
    if (fCursor || fCursorImage.GetPixelBuffer(raster) != 0)
        return;
    fCursor = new QV_Cursor(&raster, 1, 1);
}

void ToolScript::MouseCall(const char* method, ScriptInterface* record, MouseEvent* event)
{
    const Argument arguments[] = { { record, kInterfaceType }, { event, "MouseEvent" } };
    Call(method, arguments, 2, true);
}

void ToolScript::OnMouseDown(ScriptInterface* record, MouseEvent* event)
{
    // The note has to outlive this call, as the gesture ends only in OnMouseUp.
    fPress = EditNote::Take(record ? record->fDoc : nullptr);
    // Copied before the script is handed the event record.
    if (event)
        fPressPoint = event->pt;
    MouseCall("OnMouseDown", record, event);
}

void ToolScript::OnMouseMoved(ScriptInterface* record, MouseEvent* event)
{
    MouseCall("OnMouseMoved", record, event);
}

void ToolScript::OnMouseUp(ScriptInterface* record, MouseEvent* event)
{
    // The script handles the release first, so edits it makes here are covered by the press's note
    // too.
    MouseCall("OnMouseUp", record, event);
    // Only the document the press began in: a release may reach a tool after another was opened.
    // Only a click, released where it was pressed: telling whether a drag changed anything means
    // saving the layers it kept once more, which costs as much as the press on a large layer.
    const bool click = event && event->pt.x == fPressPoint.x && event->pt.y == fPressPoint.y;
    // With a press at (40, 25), a release at (40, 25) is a click and one at (41, 25) is a drag,
    // whose step stays.
    if (record && click && fPress.doc == record->fDoc)
        fPress.Drop();
    // Emptied so that a release with no press before it finds no document to drop a step from.
    fPress = EditNote {};
}

void ToolScript::OnKeyDown(ScriptInterface* record, KeyEvent* event)
{
    const EditNote note = EditNote::Take(record ? record->fDoc : nullptr);
    const Argument arguments[] = { { record, kInterfaceType }, { event, "KeyEvent" } };
    Call("OnKeyDown", arguments, 2, true);
    note.Drop();
}

void ToolScript::DrawMe(ScriptInterface* record, VornView* view)
{
    const Argument arguments[] = { { record, kInterfaceType }, { view, "VornView" } };
    Call("DrawMe", arguments, 2, true);
}

void ToolScript::DoLayout(ScriptInterface* record, QV_LayoutView* layout)
{
    const Argument arguments[] = { { record, kInterfaceType }, { layout, "QV_LayoutView" } };
    Call("DoLayout", arguments, 2, true);
}

void ToolScript::UpdateWidgets(ScriptInterface* record)
{
    const Argument arguments[] = { { record, kInterfaceType } };
    Call("UpdateWidgets", arguments, 1, true);
    // This goes to the VORN table and runs even if the tool has no UpdateWidgets. The record is
    // pushed anew because Call has already invalidated the first reference.
    if (fRegistry->BeginScriptCall("VORN", "RunUpdateTable") != kScriptOK)
        return;
    fRegistry->PushObject(record, kInterfaceType);
    fRegistry->CallScript();
    Forget(arguments, 1);
    fRegistry->CollectGarbageStep();
}

void ToolScript::HandleMessage(ScriptInterface* record, VornView* canvas, int32_t message)
{
    // Written out instead of using Call, because an Argument carries only objects and the message
    // is a number. Only the two records need forgetting afterwards.
    if (fTableName.IsEmpty()
        || fRegistry->BeginScriptCall(fTableName.CString(), "HandleMessage") != kScriptOK)
        return;
    const Argument arguments[] = { { record, kInterfaceType }, { canvas, "VornView" } };
    fRegistry->PushObject(record, kInterfaceType);
    fRegistry->PushObject(canvas, "VornView");
    fRegistry->PushNumber(message);
    fRegistry->CallScript();
    Forget(arguments, 2);
    fRegistry->CollectGarbageStep();
}
