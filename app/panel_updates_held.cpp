#include "panel_updates_held.h"

#include <algorithm>
#include <vector>

#include "shell_panel.h"

namespace {

int32_t gUpdatesHeld = 0;
std::vector<ShellPanel*> gUpdatesPutOff;

} // namespace

PanelUpdatesHeld::PanelUpdatesHeld()
{
    gUpdatesHeld++;
}

PanelUpdatesHeld::~PanelUpdatesHeld()
{
    if (--gUpdatesHeld > 0)
        return;
    // A panel's work may tell another panel of a change: with no hold left that one acts at once,
    // and the list is taken first so it is never walked while it grows.
    std::vector<ShellPanel*> panels;
    panels.swap(gUpdatesPutOff);
    for (ShellPanel* panel : panels)
        panel->DoPutOffUpdates();
}

bool PanelUpdatesHeld::Holding()
{
    return gUpdatesHeld > 0;
}

void PanelUpdatesHeld::PutOff(ShellPanel* panel)
{
    if (panel && std::find(gUpdatesPutOff.begin(), gUpdatesPutOff.end(), panel) == gUpdatesPutOff.end())
        gUpdatesPutOff.push_back(panel);
}

void PanelUpdatesHeld::Forget(ShellPanel* panel)
{
    gUpdatesPutOff.erase(std::remove(gUpdatesPutOff.begin(), gUpdatesPutOff.end(), panel), gUpdatesPutOff.end());
}
