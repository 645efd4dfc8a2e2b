#pragma once

#include <cstdint>

#include "qv_string.h"

// The maker's web pages. Their addresses are the installation's to set, as interface texts of the
// resources folder's texts file: "/Application/ContentStoreURL" (Help > Buy Content and the
// welcome screen's store) and "/Application/SupportURL" (Check For Updates and Online Tutorials
// add their page's key to it). Celvane itself ships none, and what has no address is not offered.

QV_String ContentStoreAddress();
// The address of Buy Content, Check For Updates or Online Tutorials; empty for any other command
// and when the installation set none.
QV_String WebCommandAddress(int32_t command);
// Opens the page of one of those commands in the browser; false for any other command (an
// unset address still answers true: the command was this module's, and there is nothing to do).
bool OpenWebCommand(int32_t command);
