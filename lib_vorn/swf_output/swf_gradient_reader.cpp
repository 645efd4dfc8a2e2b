/*
 * Holds two function pointers for the whole program; both stay null until set, so callers test
 * them first.
 */
#include "swf_gradient_reader.h"

namespace {

SwfGradientReader gReader = nullptr;
SwfEffectNamer gNamer = nullptr;

}  // namespace

void SetSwfGradientReader(SwfGradientReader reader) { gReader = reader; }

SwfGradientReader GetSwfGradientReader() { return gReader; }

void SetSwfEffectNamer(SwfEffectNamer namer) { gNamer = namer; }

SwfEffectNamer GetSwfEffectNamer() { return gNamer; }
