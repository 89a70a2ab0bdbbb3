// The platform family of built-ins ("Zeko.."): virtual keys, achievements and
// cloud saves, URLs, OS and device information, GUI sizing, device mice,
// pause events, Base64 and digests, the application surface switches, release
// mode, player launch, and the fixed answers of other platforms' services.
#pragma once

// Loads the achievement cache, then registers the family in its fixed order.
void RegisterOSFunctions();
