/*
 * Defines the process-wide media state, off or null at start.
 */
#include "media_presence.h"

bool gQuickTimePresent = false;
bool gAudioAvailable = false;
QV_Message* gMediaSettings = nullptr;
