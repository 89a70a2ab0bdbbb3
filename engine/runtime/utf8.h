// UTF-8 text helpers. Texts are zero-terminated byte strings.
#pragma once

// Characters before the terminator, stepping by lead bytes. A sequence cut
// short by the terminator, or a stray continuation byte, counts as one
// character and never steps past the terminator.
int UTF8_Length(const char* text);
