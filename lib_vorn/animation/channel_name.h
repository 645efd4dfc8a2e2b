#pragma once

#include "qv_string.h"

// The name of a channel. Only actions carry one, and a large document holds hundreds of
// thousands of channels: an empty name keeps no memory of its own.
class ChannelName {
public:
    ChannelName() = default;
    ~ChannelName();
    ChannelName(const ChannelName&) = delete;
    ChannelName& operator=(const ChannelName& other) { return *this = other.CString(); }
    // A null text makes the name empty.
    ChannelName& operator=(const char* text);
    ChannelName& operator=(const QV_String& text) { return *this = text.CString(); }

    const char* CString() const { return fText ? fText : ""; }
    bool IsEmpty() const { return !fText; }
    // A null text reads as empty.
    bool operator==(const char* text) const;
    bool operator!=(const char* text) const { return !(*this == text); }

private:
    // Null while the name is empty.
    char* fText = nullptr;
};
