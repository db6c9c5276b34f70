#pragma once

#include <cstddef>

// One compiled-in picture: its name, its SVG text and its natural size in px.
struct ResourceEntry {
    const char* name;
    const char* svg;
    int width;
    int height;
};

// Generated from the SVG files at build time, sorted by name.
extern const ResourceEntry kResourceEntries[];
extern const std::size_t kResourceEntryCount;
