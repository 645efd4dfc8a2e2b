#pragma once
// Shared by the fuzz targets that read whole documents. Include it from one file per target: it
// defines the stand-ins below.

#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "qv_baseimage.h"
#include "qv_memstream.h"
#include "particle_work.h"
#include "qv_pixelbuffer.h"
#include "vorndoc.h"

// Reading and writing a document never reaches resources or interface texts: the fuzz build
// sends the libraries' calls of these two here (tests/fuzz/CMakeLists.txt), and reaching one is a
// finding.
extern "C" QV_PixelBuffer* __wrap__Z16GetResourceImagePKc(const char*) { abort(); }
extern "C" const char* __wrap__Z8LocalizePKc(const char*) { abort(); }

// The instrumented build runs a hundred times slower than a release one or more: the particle
// layers' work budgets shrink as much, so that an input of endless lives or deep nesting costs the
// fuzzer what it costs the program, not minutes.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ParticleWork::SetBudgetDivisor(100);
    return 0;
}

inline std::string Written(VornDoc& doc)
{
    QV_MemStream out;
    out.Open(0);
    doc.Write(nullptr, &out);
    std::string text(size_t(out.Size()), '\0');
    out.Rewind();
    out.ReadBytes(text.data(), int32_t(text.size()));
    return text;
}

inline void Fill(QV_MemStream& stream, const void* data, size_t size)
{
    stream.Open(int32_t(size) + 16);
    stream.WriteBytes(data, int32_t(size));
    stream.Rewind();
    stream.fReading = true;
}
