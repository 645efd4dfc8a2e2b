#pragma once

class ShellPanel;

// While one lives, the panels put off following the document: one event's handling (a command,
// a key, a press, a frame change) tells them of a change several times over, and a panel that
// walks every key of a large layer for each telling spends seconds on what one walk shows. When
// the last one goes, each panel that put work off does it once. Without one, a panel does its work
// at once.
class PanelUpdatesHeld {
public:
    PanelUpdatesHeld();
    ~PanelUpdatesHeld();
    PanelUpdatesHeld(const PanelUpdatesHeld&) = delete;
    PanelUpdatesHeld& operator=(const PanelUpdatesHeld&) = delete;

    static bool Holding();
    // The panel's DoPutOffUpdates runs once when the last hold goes, however often it was asked.
    static void PutOff(ShellPanel* panel);
    // A panel that goes away is not called.
    static void Forget(ShellPanel* panel);
};
