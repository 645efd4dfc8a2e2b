#pragma once

// Points descriptors 0, 1 and 2 that are closed at the start (a launcher or a daemonising shell
// closes them) at /dev/null. Left closed, the first files and connections the program opens would
// take their numbers, and whatever is written to the standard output or error (the program's own
// lines, a script's io.stderr) would go into them: into the X connection, ending the program.
// Descriptors that are open are left as they are. Call before anything opens a descriptor.
void PlatFillStandardDescriptors();
