#pragma once

#include <cstdio>
#include <string>

// The system's own trees, /proc, /sys and /dev, hold the running kernel's and processes' state
// and the devices: nothing there is anyone's document, and a file there that looks regular may
// be no file at all (/proc/self/mem writes into the program that writes it, /proc/self/pagemap
// reads on for hundreds of gigabytes). What a script or a document names is never opened there.

// The tree ("/proc", "/sys" or "/dev") the path lies in once every link is resolved, a link that
// leads to nothing followed to where it would make its file, and a file not there yet placed by
// its folder; empty when it lies in none of them.
std::string PlatSystemTreeOf(const std::string& path);
// The same for a file already open, asked of its descriptor: where the system says it lies, and
// the kind of file system it lies on (a kernel's own, mounted elsewhere, counts as /sys, the
// processes' as /proc).
std::string PlatOpenSystemTreeOf(int descriptor);
std::string PlatOpenSystemTreeOf(std::FILE* file);
// Why a file there is refused, in words for the user, the path first.
std::string PlatSystemTreeProblem(const std::string& path, const std::string& tree);
