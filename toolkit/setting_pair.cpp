/*
 * Keeps two integers as one text setting and reads them back; the clamp to the screen happens only
 * on reading, not on storing.
 */
#include "setting_pair.h"

#include <cinttypes>
#include <cstdio>

#include "qv_message.h"
#include "screen_limits.h"

bool FindSettingPair(const QV_Message& settings, const char* key, int32_t& first, int32_t& second)
{
    const char* text = nullptr;
    if (!settings.FindString(key, &text) || !text)
        return false;
    long long a = 0;
    long long b = 0;
    if (std::sscanf(text, "%lld %lld", &a, &b) != 2)
        return false;
    // Places and sizes of windows: no screen holds more.
    first = QV_ClampToScreen(a);
    second = QV_ClampToScreen(b);
    return true;
}

void StoreSettingPair(QV_Message& settings, const char* key, int32_t first, int32_t second)
{
    // Each int32_t takes at most 11 characters, so both with the space and the terminator need 24
    // bytes.
    char text[32];
    std::snprintf(text, sizeof text, "%" PRId32 " %" PRId32, first, second);
    settings.AddString(key, text);
}
