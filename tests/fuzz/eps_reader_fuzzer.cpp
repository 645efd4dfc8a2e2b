// The EPS and Illustrator reader under libFuzzer: any bytes read into a fresh mesh must leave
// its points, curves and shapes linked in step, whatever operators, operands and comments the
// file holds, with no flattening to fall back on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"
#include "eps_import.h"
#include "m_mesh.h"
#include "qv_memstream.h"

namespace {

void NoAlert(const char*, const char*, const char*) { }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QuietConsole console;
    SetConsoleSink(&console);
    gEPSAlert = NoAlert;
    // Ghostscript's own reading is not what is fuzzed here, and starting it for every input
    // would leave the reader a few dozen inputs in its seconds.
    gEPSFlatten = nullptr;
    QV_MemStream stream;
    if (stream.Open(int32_t(size) + 1) != 0)
        return 0;
    stream.WriteBytes(data, int32_t(size));
    stream.Rewind();
    M_Mesh mesh;
    ReadEPSIntoMesh(&stream, &mesh, 240, nullptr);
    if (!mesh.LinksAreConsistent())
        std::abort();
    return 0;
}
