#include "settings_text.h"

#include <cstdio>

#include "number_text.h"
#include "qv_iostream.h"
#include "qv_message.h"
#include "trailing_padding.h"
#include "plat_unblocking_output.h"

int32_t ReadSettingsText(QV_IoStream& stream, QV_Message& message)
{
    QV_String name;
    QV_String value;
    int32_t damaged = 0;
    for (;;) {
        // A failed token has consumed a byte that is not a quote, or the data has ended: the rest
        // of that line is dropped, and the end of the data ends the reading.
        const int32_t from = stream.Position();
        if (!stream.ReadQuoted(name) || !stream.ReadQuotedToLastOnLine(value)) {
            // White space (or a file's padding) is all that may follow the last entry. Files are
            // what is damaged on disk; text in memory is the program's own.
            if (damaged == 0 && stream.IsFile()) {
                if (!OnlyPaddingFrom(&stream, from))
                    damaged = stream.LineNumber();
                // (Looking ahead moved the position back, which forgets that the end was met.)
                if (stream.Position() >= stream.Size())
                    break;
            }
            if (!stream.SkipLine())
                break;
            continue;
        }
        // No field holds a text that long: a value pasted or written by mistake is left out,
        // named in the log, and the other settings are read as usual.
        if (name.Length() > kMaxSettingLength || value.Length() > kMaxSettingLength) {
            PlatErrorLine("Celvane: the setting \"%.64s\" is longer than %d bytes; it is left out.\n",
                name.CString(), int(kMaxSettingLength));
            continue;
        }
        if (name == "what") {
            int32_t what;
            if (ParseInt32Prefix(value.CString(), what))
                message.fWhat = what;
        } else {
            message.AddString(name.CString(), value.CString());
        }
    }
    return damaged;
}

void WriteSettingsText(QV_IoStream& stream, const QV_Message& message)
{
    for (int32_t i = 0; i < message.Count(); i++) {
        const QV_String& name = message.NameAt(i);
        const QV_String& text = message.ValueAt(i).text;
        // A value's own quotes are read back by taking it to the last quote of its line, which
        // holds only while the value has no line end of its own.
        const bool quoted = text.FindChar('"') >= 0;
        if (name.FindChar('"') >= 0 || (quoted && (text.FindChar('\n') >= 0 || text.FindChar('\r') >= 0)))
            continue;
        // Quoted as they stand, not with their quotes doubled: settings files of every earlier
        // run are read this way.
        stream.WriteText("\"");
        stream.WriteText(name.CString());
        stream.WriteText("\"\t\"");
        stream.WriteText(text.CString());
        stream.WriteText("\"");
        stream.WriteNewline();
    }
}
