#pragma once

#include "image_format_registry.h"

// Fills a registry plug-in (0 or 1) from the rows of image_formats.cpp that name it: its readers
// and writers in the order of its rows, their texts and its four entry points. Reader and writer
// indices out of range give null texts and failing entry points.
void InstallPlugin(int index, ImagePlugin& plugin);
