#include "channel_name.h"

#include <cstring>

ChannelName::~ChannelName()
{
    delete[] fText;
}

ChannelName& ChannelName::operator=(const char* text)
{
    // The text may be this name's own: it is copied before the old one goes.
    char* copy = nullptr;
    if (text && *text) {
        const size_t size = std::strlen(text) + 1;
        copy = new char[size];
        std::memcpy(copy, text, size);
    }
    delete[] fText;
    fText = copy;
    return *this;
}

bool ChannelName::operator==(const char* text) const
{
    return std::strcmp(CString(), text ? text : "") == 0;
}
