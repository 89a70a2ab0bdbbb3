// Internal header of the platform family ("Zeko.."): the family's built-ins,
// defined in the platform_*.cpp files of this folder and registered in one
// ordered table by RegisterOSFunctions (platform_functions.cpp).
#pragma once

#include "engine/runtime/rvalue.h"

class CInstance;

#define PLATFORM_BUILTIN(name) \
    void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

// --- Fixed answers (platform_fixed.cpp) ----------------------------------------
PLATFORM_BUILTIN(F_PlatformNothing);  // leaves the result untouched
PLATFORM_BUILTIN(F_PlatformZero);     // 0
PLATFORM_BUILTIN(F_PlatformOne);      // 1
PLATFORM_BUILTIN(F_PlatformEmpty);    // ""
PLATFORM_BUILTIN(F_ConsolePlatform);  // -1, the calls of console platforms
PLATFORM_BUILTIN(F_UrlGetDomain);     // "localhost"
PLATFORM_BUILTIN(F_FacebookStatus);   // "IDLE"
PLATFORM_BUILTIN(F_AdsDisable);       // slot argument 0 checked
PLATFORM_BUILTIN(F_AdsDisplaySize);   // 0; slot argument 0 checked
PLATFORM_BUILTIN(F_AdsMove);          // slot argument 2 checked
PLATFORM_BUILTIN(F_GetTimer);
PLATFORM_BUILTIN(F_GetPlatform);
PLATFORM_BUILTIN(F_GetConfig);
PLATFORM_BUILTIN(F_AnalyticsEventExt);
PLATFORM_BUILTIN(F_WinphoneTile);      // one line naming the running built-in; 0
PLATFORM_BUILTIN(F_WinphoneTileKeep);  // the same line; result untouched
PLATFORM_BUILTIN(F_WinphoneCycleImages);

// --- Services (platform_services.cpp) -----------------------------------------
PLATFORM_BUILTIN(F_VirtualKeyAdd);
PLATFORM_BUILTIN(F_VirtualKeyDelete);
PLATFORM_BUILTIN(F_VirtualKeyShow);
PLATFORM_BUILTIN(F_VirtualKeyHide);
PLATFORM_BUILTIN(F_UrlOpen);
PLATFORM_BUILTIN(F_OsGetInfo);
PLATFORM_BUILTIN(F_OsGetLanguage);
PLATFORM_BUILTIN(F_OsGetRegion);
PLATFORM_BUILTIN(F_DisplayGetDpiX);
PLATFORM_BUILTIN(F_DisplayGetDpiY);
PLATFORM_BUILTIN(F_OsIsNetworkConnected);
PLATFORM_BUILTIN(F_OsIsPaused);
PLATFORM_BUILTIN(F_DisplaySetGuiSize);
PLATFORM_BUILTIN(F_DisplayGetGuiWidth);
PLATFORM_BUILTIN(F_DisplayGetGuiHeight);
PLATFORM_BUILTIN(F_DisplaySetGuiMaximise);
PLATFORM_BUILTIN(F_MouseCheckButton);
PLATFORM_BUILTIN(F_MouseCheckButtonPressed);
PLATFORM_BUILTIN(F_MouseCheckButtonReleased);
PLATFORM_BUILTIN(F_MouseX);
PLATFORM_BUILTIN(F_MouseY);
PLATFORM_BUILTIN(F_MouseXRaw);
PLATFORM_BUILTIN(F_MouseYRaw);
PLATFORM_BUILTIN(F_DeviceMouseXToGui);
PLATFORM_BUILTIN(F_DeviceMouseYToGui);
PLATFORM_BUILTIN(F_AppSurfaceDrawEnable);
PLATFORM_BUILTIN(F_AppGetPosition);
PLATFORM_BUILTIN(F_AppSurfaceEnable);
PLATFORM_BUILTIN(F_AppSurfaceIsEnabled);
PLATFORM_BUILTIN(F_ReleaseMode);
PLATFORM_BUILTIN(F_PlayerRun);
PLATFORM_BUILTIN(F_PlayerRestarted);
PLATFORM_BUILTIN(F_PlayerLaunchArgs);

// --- Achievements and cloud saves (platform_achievements.cpp) -------------------
PLATFORM_BUILTIN(F_AchievementAvailable);
PLATFORM_BUILTIN(F_AchievementPost);  // also increment and post_score
PLATFORM_BUILTIN(F_AchievementEvent);
PLATFORM_BUILTIN(F_CloudFileSave);
PLATFORM_BUILTIN(F_CloudStringSave);
PLATFORM_BUILTIN(F_CloudSynchronise);

// --- Base64 and digests (platform_digests.cpp) --------------------------------
PLATFORM_BUILTIN(F_Base64Encode);
PLATFORM_BUILTIN(F_Base64Decode);
PLATFORM_BUILTIN(F_Md5StringUnicode);
PLATFORM_BUILTIN(F_Md5StringUtf8);
PLATFORM_BUILTIN(F_Md5File);
PLATFORM_BUILTIN(F_Sha1StringUnicode);
PLATFORM_BUILTIN(F_Sha1StringUtf8);
PLATFORM_BUILTIN(F_Sha1File);

// The console platforms' names with their argument counts, in order; each is
// registered on F_ConsolePlatform (platform_console_names.cpp).
struct PlatformName {
    const char* name;
    int argumentCount;
};
extern const PlatformName kConsolePlatformNames[];
extern const int kConsolePlatformNameCount;
