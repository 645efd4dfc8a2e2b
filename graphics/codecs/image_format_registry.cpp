/*
 * Builds the process-wide plug-in table and answers questions about writers by global index. Init
 * asks each installed plug-in for its counts and texts, copies the texts to the heap, notes the
 * global numbers of four known writers and then assembles the file-open filter. The lookups walk
 * the same table in the same order, which keeps their numbering equal to the one Init gave out.
 * The table owns the copies until Free, so a text returned by a lookup must not be used after Free
 * or another Init.
 */
#include "image_format_registry.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

#include "image_formats.h"
#include "image_plugins.h"

int32_t ImageFormatRegistry::fPluginCount = 0;
ImagePlugin ImageFormatRegistry::fPlugins[ImageFormatRegistry::kMaxPlugins] = {};

int32_t JpegWriterIndex = -1;
int32_t BmpWriterIndex = -1;
int32_t TargaWriterIndex = -1;
int32_t PngWriterIndex = -1;
int32_t PsdFormatIndex = 0;
QV_String ImageOpenFilter;

namespace {

// Two plug-ins of at most 8 writers give global indices up to 15, so this number cannot collide
// with a writer.
constexpr int32_t kPsdFormatIndex = 4096;

// A zeroed block of size bytes holding as much of text as fits with its terminator.
char* CopyText(const char* text, size_t size)
{
    char* copy = static_cast<char*>(calloc(1, size));
    // Null text yields an empty string; a null result means only that the allocation failed.
    // Copying at most size - 1 characters leaves the last zero from calloc as the terminator.
    if (copy && text) {
        strncpy(copy, text, size - 1);
    }
    return copy;
}

// Keeps a plug-in's count within the fixed arrays of ImagePlugin, which the loops in Init index by
// it.
int ClampCount(int count)
{
    if (count < 0)
        return 0;
    return count > ImagePlugin::kMaxEntries ? ImagePlugin::kMaxEntries : count;
}

} // namespace

void ImageFormatRegistry::Init()
{
    // The loop below resets every entry, which would leak the copied texts of an earlier
    // registration.
    if (fPluginCount > 0)
        Free();
    int32_t globalIndex = 0;
    for (int p = 0; p < kMaxPlugins; ++p) {
        ImagePlugin& plugin = fPlugins[p];
        plugin = ImagePlugin {};
        // Has to come before the counts are asked for, as it supplies the function pointers called
        // from here on.
        InstallPlugin(p, plugin);
        plugin.fReaderCount = ClampCount(plugin.fReaderCountFunction());
        for (int r = 0; r < plugin.fReaderCount; ++r)
            plugin.fReaderMimeTypes[r] = CopyText(plugin.fReaderMimeFunction(r), ImagePlugin::kMimeSize);
        plugin.fWriterCount = ClampCount(plugin.fWriterCountFunction());
        // globalIndex runs on across plug-ins while w restarts at 0. It advances even for a writer
        // without an extension, so later writers keep their right numbers.
        for (int w = 0; w < plugin.fWriterCount; ++w, ++globalIndex) {
            plugin.fWriterNames[w] = CopyText(plugin.fWriterNameFunction(w), ImagePlugin::kNameSize);
            const char* extension = plugin.fWriterExtensionFunction(w);
            plugin.fWriterExtensions[w] = CopyText(extension, ImagePlugin::kExtensionSize);
            if (!extension)
                continue;
            if (strcmp(extension, "jpg") == 0)
                JpegWriterIndex = globalIndex;
            else if (strcmp(extension, "bmp") == 0)
                BmpWriterIndex = globalIndex;
            else if (strcmp(extension, "tga") == 0)
                TargaWriterIndex = globalIndex;
            else if (strcmp(extension, "png") == 0)
                PngWriterIndex = globalIndex;
        }
        fPluginCount++;
    }
    PsdFormatIndex = kPsdFormatIndex;

    // Started afresh so that a second Init does not list the extensions twice.
    ImageOpenFilter = "";
    for (int p = 0; p < fPluginCount; ++p) {
        const ImagePlugin& plugin = fPlugins[p];
        for (int r = 0; r < plugin.fReaderCount; ++r) {
            const char* extension = plugin.fReaderExtensionFunction(r);
            if (!ImageOpenFilter.IsEmpty())
                ImageOpenFilter.Append(";");
            ImageOpenFilter.Append("*.");
            ImageOpenFilter.Append(extension ? extension : "");
        }
    }
    // Then the further names of the kinds, as "jpeg".
    for (const ImageFormat& format : ImageFormats()) {
        // Starts at 1 because the first extension of each format already came from its reader
        // above. Unused slots of the array are null and skipped.
        for (size_t e = 1; e < std::size(format.extensions); ++e) {
            if (!format.extensions[e])
                continue;
            if (!ImageOpenFilter.IsEmpty())
                ImageOpenFilter.Append(";");
            ImageOpenFilter.Append("*.");
            ImageOpenFilter.Append(format.extensions[e]);
        }
    }
}

void ImageFormatRegistry::Free()
{
    for (int p = 0; p < fPluginCount; ++p) {
        ImagePlugin& plugin = fPlugins[p];
        // Covers all slots rather than the counted ones: unused slots are null, and freeing null
        // does nothing.
        for (int i = 0; i < ImagePlugin::kMaxEntries; ++i) {
            free(plugin.fReaderMimeTypes[i]);
            free(plugin.fWriterNames[i]);
            free(plugin.fWriterExtensions[i]);
        }
        // Clears the freed pointers, so neither a later Free nor a lookup can reach them.
        plugin = ImagePlugin {};
    }
    fPluginCount = 0;
}

int ImageFormatRegistry::CountWriters()
{
    int count = 0;
    for (int p = 0; p < fPluginCount; ++p)
        count += fPlugins[p].fWriterCount;
    return count;
}

namespace {

// The plug-in and local writer index of a global writer index; false when none has it.
bool FindWriter(int index, int* plugin, int* writer)
{
    if (index < 0)
        return false;
    // With writer counts 3 and 1, index 4 becomes 1 after plug-in 0 and 0 after plug-in 1, and the
    // loop ends without a match.
    for (int p = 0; p < ImageFormatRegistry::fPluginCount; ++p) {
        const int count = ImageFormatRegistry::fPlugins[p].fWriterCount;
        if (index < count) {
            *plugin = p;
            *writer = index;
            return true;
        }
        index -= count;
    }
    return false;
}

} // namespace

const char* ImageFormatRegistry::WriterName(int index)
{
    int plugin = 0, writer = 0;
    // A copy whose allocation failed is null and also gives the empty text, so callers never
    // receive null.
    if (!FindWriter(index, &plugin, &writer) || !fPlugins[plugin].fWriterNames[writer])
        return "";
    return fPlugins[plugin].fWriterNames[writer];
}

const char* ImageFormatRegistry::WriterExtension(int index)
{
    int plugin = 0, writer = 0;
    if (!FindWriter(index, &plugin, &writer) || !fPlugins[plugin].fWriterExtensions[writer])
        return "";
    return fPlugins[plugin].fWriterExtensions[writer];
}
