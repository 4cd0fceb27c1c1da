#pragma once

#include "songdata/text/display_decoding.h"

#include <cstddef>

// The text of a record's text field, decoded from its bytes as the display
// encoding shows them: the one place that says how a field's bytes become
// characters, for the list's cells (UTF-16) and for output (UTF-8) alike.

// Writes the units of the n bytes into out (room for n units) and returns
// how many there are.
int decodeField(const char* bytes, int n, char16_t* out, DisplayEncoding shown);

// Writes the UTF-8 form of the n bytes into out (room for 3 n bytes), with
// escaped bytes and any unpaired surrogate as U+FFFD, and returns the end.
char* fieldUtf8(const char* bytes, int n, char* out, DisplayEncoding shown);
