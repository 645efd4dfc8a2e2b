#pragma once

// Opens a document or web address in the program the desktop chooses for
// it. When no program takes it, an alert names the file (or the address)
// so that the user can open it by hand.
void ShellOpen(const char* path);
// Writes a small redirect page to the per-user folder and opens it, so the
// user's browser goes to the address.
void OpenURL(const char* address);
