// Small system services: the legacy "#" line-break rule for texts, the
// environment lookup and a platform query about vertex colours.
#pragma once

// Under the old text rule rewrites text in place: each "#" becomes a carriage
// return and "\#" a literal "#". Under the newer rule (second-generation
// games) the text is left alone. Returns the text's character count; 0 for null.
int Support_ConvertHashNewlines(char* text);

// A memory-manager copy of the environment variable's value (free with
// VT_FREE), or null when it is not set.
char* Support_GetEnv(const char* name);

// Vertex colours never need byte-swapping between buffers and vertex buffers
// on this platform.
inline bool Support_NeedsVertexColourSwap() {
    return false;
}
