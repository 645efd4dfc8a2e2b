#include "older_document_hook.h"

#include <atomic>

namespace {

std::atomic<OlderDocumentConverter> gConverter { nullptr };

} // namespace

void SetOlderDocumentConverter(OlderDocumentConverter converter) { gConverter.store(converter); }

OlderDocumentConverter GetOlderDocumentConverter() { return gConverter.load(); }

namespace {

constexpr const char* kOlderFileText = "This appears to be an older Vorn file, but it couldn't be opened.";

} // namespace

QV_String OlderFileDamage(const char* converterReason)
{
    QV_String text(kOlderFileText);
    if (converterReason && *converterReason) {
        text.Append(" ");
        text.Append(converterReason);
    }
    return text;
}

QV_String OlderFileRefusal(const char* readerReason)
{
    QV_String text(kOlderFileText);
    if (readerReason && *readerReason) {
        // The reason's line numbers count lines of the converted text, which the user never
        // sees: it says so.
        text.Append(" Its converted text was refused: ");
        text.Append(readerReason);
    }
    return text;
}
