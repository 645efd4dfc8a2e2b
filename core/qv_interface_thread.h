#pragma once

// The thread the windows, the documents being edited and the console's lines belong to. The
// program claims it as it starts, before any other thread runs; until then the first thread to
// ask is taken for it (a test's or a tool's only thread).
void ClaimInterfaceThread();
// Whether the calling thread is the interface thread. Calls that touch windows or the edited
// document from elsewhere check it and do nothing off it.
bool OnInterfaceThread();
