/*
 * Splits whole seconds by division, so 3661 with 5 frames gives "01:01:01:05"; exactly zero takes
 * no minus even when before0 is set.
 */
#include "timecode_text.h"

#include <cinttypes>
#include <cstdio>

QV_String TimecodeText(bool before0, int64_t seconds, int64_t frames)
{
    const int64_t hours = seconds / 3600;
    const int64_t minutes = seconds / 60 % 60;
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%s%02" PRId64 ":%02" PRId64 ":%02" PRId64 ":%02" PRId64,
        before0 && (seconds != 0 || frames != 0) ? "-" : "", hours, minutes, seconds % 60, frames);
    return QV_String(buffer);
}
