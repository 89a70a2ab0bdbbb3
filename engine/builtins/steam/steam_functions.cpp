// Sections: [common] [overlay, friends, screenshots, languages, user]
// [cloud files and publishing] [statistics and leaderboards] [registration]
#include <cstdint>

#include "engine/builtins/steam/steam_builtin_parts.h"
#include "engine/builtins/steam/steam_builtins.h"
#include "engine/data/game_header.h"
#include "engine/net/steam/steam.h"
#include "engine/net/steam/steam_friends.h"
#include "engine/net/steam/steam_leaderboards.h"
#include "engine/net/steam/steam_remote_storage.h"
#include "engine/net/steam/steam_user_stats.h"
#include "engine/runtime/string_values.h"
#include "engine/script/builtin_functions.h"

// [common] ---------------------------------------------------------------------

bool SteamOff(RValue& result, SteamFailure failure) {
    // Asked on every call and not remembered. When Steam runs, the result is left alone and the
    // caller must write it.
    if (Steam_IsInitialised()) return false;
    // There is no default case, so a compiler that checks enum switches can point out a value
    // added to SteamFailure but not handled here.
    switch (failure) {
        case SteamFailure::MinusOne:
            result = RValue::Real(-1);
            break;
        case SteamFailure::Zero:
            result = RValue::Real(0);
            break;
        case SteamFailure::EmptyText:
            SetStringValue(&result, "");
            break;
        case SteamFailure::Int64MinusOne:
            // Has the same kind as a real Steam id, so a script gets a 64-bit integer in both
            // cases.
            result = RValue::Int64(-1);
            break;
        case SteamFailure::None:
            break;
    }
    // True for None as well: the caller has to leave even though nothing was written.
    return true;
}

const char* SteamArgText(RValue* args, int n) {
    // Turns a null into an empty text, so the Steam calls below always get a valid pointer. The
    // callers here use the pointer within their own call and neither keep nor free it.
    const char* text = GetArgString(args, n);
    return text ? text : "";
}

namespace {

// Only a pointer is passed on, without a length, so the text ends at its first zero byte: a string
// holding "ab", a zero byte and "cd" reaches the script as "ab".
void SetText(RValue& result, const std::string& text) {
    SetStringValue(&result, text.c_str());
}

// [overlay, friends, screenshots, languages, user] ----------------------------

STEAM_BUILTIN(F_SteamActivateOverlay) {
    // The pattern of nearly the whole family: test Steam and leave with the failure value, then
    // read the arguments, make one call and wrap its answer. The test must stay first, since the
    // reads can raise errors.
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    result = RValue::Real(Steam_ActivateOverlay(GetArgInt32(args, 0)));
}
STEAM_BUILTIN(F_SteamIsOverlayEnabled) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    result = RValue::Real(Steam_IsOverlayEnabled());
}
STEAM_BUILTIN(F_SteamIsOverlayActivated) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    result = RValue::Real(Steam_IsOverlayActivated());
}
STEAM_BUILTIN(F_SteamGetPersonaName) {
    // The failure value is chosen to match the kind of the normal answer, so a script that joins
    // the name to other text works without Steam too.
    if (SteamOff(result, SteamFailure::EmptyText)) return;
    SetText(result, Steam_GetPersonaName());
}
STEAM_BUILTIN(F_SteamInitialised) {
    // The one built-in here that does not go through SteamOff, because the state of Steam is
    // itself the answer: 0 is a proper result, not a failure value.
    result = RValue::Real(Steam_IsInitialised() ? 1 : 0);
}
STEAM_BUILTIN(F_SteamIsScreenshotRequested) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    result = RValue::Real(Steam_IsScreenshotRequested());
}
STEAM_BUILTIN(F_SteamSendScreenshot) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    // Arguments are read into locals one by one, so they are checked from left to right and the
    // leftmost wrong one is reported first. Read inside the call, their order would be up to the
    // compiler.
    const char* file = SteamArgText(args, 0);
    const int32_t width = GetArgInt32(args, 1);
    const int32_t height = GetArgInt32(args, 2);
    result = RValue::Real(Steam_SendScreenshot(file, width, height));
}
STEAM_BUILTIN(F_SteamIsUserLoggedOn) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    result = RValue::Real(Steam_IsUserLoggedOn());
}
STEAM_BUILTIN(F_SteamGetUserSteamId) {
    if (SteamOff(result, SteamFailure::Int64MinusOne)) return;
    // Answered as a 64-bit integer because a double is exact only up to 9007199254740992;
    // 9007199254740993 would already come back as its neighbour, and Steam ids are larger than
    // that. The cast keeps all the bits.
    result = RValue::Int64(static_cast<int64_t>(Steam_GetUserSteamId()));
}
// The argument is not read.
STEAM_BUILTIN(F_SteamCurrentGameLanguage) {
    if (SteamOff(result, SteamFailure::EmptyText)) return;
    SetText(result, Steam_CurrentGameLanguage());
}
STEAM_BUILTIN(F_SteamAvailableLanguages) {
    // Like the language built-in above, this is registered with one argument that is not read.
    if (SteamOff(result, SteamFailure::EmptyText)) return;
    SetText(result, Steam_AvailableGameLanguages());
}
STEAM_BUILTIN(F_SteamActivateOverlayBrowser) {
    // From here the overlay built-ins that open a given page, user or store entry fail with 0,
    // while activating the plain overlay fails with -1. A script has to compare with the right
    // one.
    if (SteamOff(result, SteamFailure::Zero)) return;
    result = RValue::Real(Steam_ActivateOverlayBrowser(SteamArgText(args, 0)));
}
STEAM_BUILTIN(F_SteamActivateOverlayUser) {
    if (SteamOff(result, SteamFailure::Zero)) return;
    const char* dialog = SteamArgText(args, 0);
    // Read as a 64-bit integer so that an id from steam_get_user_steam_id comes back without
    // rounding; the cast to unsigned restores the same bits.
    const auto id = static_cast<uint64_t>(GetArgInt64(args, 1));
    result = RValue::Real(Steam_ActivateOverlayUser(dialog, id));
}
STEAM_BUILTIN(F_SteamActivateOverlayStore) {
    if (SteamOff(result, SteamFailure::Zero)) return;
    result = RValue::Real(Steam_ActivateOverlayStore(GetArgInt32(args, 0)));
}
STEAM_BUILTIN(F_SteamGetUserPersonaName) {
    if (SteamOff(result, SteamFailure::Zero)) return;
    // The answer is a number and not the name, which is why the failure value is 0 and not an
    // empty text.
    result = RValue::Real(Steam_GetUserPersonaName(static_cast<uint64_t>(GetArgInt64(args, 0))));
}
STEAM_BUILTIN(F_SteamGetAppId) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    result = RValue::Real(Steam_GetAppId());
}
STEAM_BUILTIN(F_SteamGetUserAccountId) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    result = RValue::Real(Steam_GetUserAccountId());
}

// [cloud files and publishing] ---------------------------------------------------

STEAM_BUILTIN(F_SteamIsCloudEnabledForApp) {
    // The app and the account have separate cloud settings, each with its own built-in, so a
    // script that needs both must ask twice.
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    result = RValue::Real(Steam_IsCloudEnabledForApp());
}
STEAM_BUILTIN(F_SteamIsCloudEnabledForAccount) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    result = RValue::Real(Steam_IsCloudEnabledForAccount());
}
STEAM_BUILTIN(F_SteamFilePersisted) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    result = RValue::Real(Steam_FilePersisted(SteamArgText(args, 0)));
}
STEAM_BUILTIN(F_SteamGetQuotaTotal) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    result = RValue::Real(Steam_GetQuotaTotal());
}
STEAM_BUILTIN(F_SteamGetQuotaFree) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    result = RValue::Real(Steam_GetQuotaFree());
}
STEAM_BUILTIN(F_SteamFileWrite) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    const char* name = SteamArgText(args, 0);
    const char* data = SteamArgText(args, 1);
    // Only the last argument is read inside the call. With the other two already in locals, the
    // order from left to right still holds; the same form is used throughout the file.
    result = RValue::Real(Steam_FileWrite(name, data, GetArgInt32(args, 2)));
}
STEAM_BUILTIN(F_SteamFileWriteFile) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    const char* name = SteamArgText(args, 0);
    result = RValue::Real(Steam_FileWriteFile(name, SteamArgText(args, 1)));
}
STEAM_BUILTIN(F_SteamFileRead) {
    if (SteamOff(result, SteamFailure::EmptyText)) return;
    // An empty answer is ambiguous: Steam may be off or the file may hold no text.
    // steam_initialised and steam_file_exists let a script tell these apart.
    SetText(result, Steam_FileRead(SteamArgText(args, 0)));
}
STEAM_BUILTIN(F_SteamFileDelete) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    result = RValue::Real(Steam_FileDelete(SteamArgText(args, 0)));
}
STEAM_BUILTIN(F_SteamFileExists) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    result = RValue::Real(Steam_FileExists(SteamArgText(args, 0)));
}
STEAM_BUILTIN(F_SteamFileSize) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    result = RValue::Real(Steam_FileSize(SteamArgText(args, 0)));
}
STEAM_BUILTIN(F_SteamFileShare) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    result = RValue::Real(Steam_FileShare(SteamArgText(args, 0)));
}
STEAM_BUILTIN(F_SteamPublishWorkshopFile) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    const char* file = SteamArgText(args, 0);
    const char* preview = SteamArgText(args, 1);
    const char* title = SteamArgText(args, 2);
    const char* description = SteamArgText(args, 3);
    // All four texts are fetched before the call and used together, so each pointer has to stay
    // valid while the later ones are read.
    result = RValue::Real(Steam_PublishWorkshopFile(file, preview, title, description));
}

// [statistics and leaderboards] --------------------------------------------------

STEAM_BUILTIN(F_SteamSetAchievement) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    // The three achievement built-ins take the achievement's name as text. A -1 means that Steam
    // is not running; other answers are those of the Steam layer.
    result = RValue::Real(Steam_SetAchievement(SteamArgText(args, 0)));
}
STEAM_BUILTIN(F_SteamGetAchievement) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    result = RValue::Real(Steam_GetAchievement(SteamArgText(args, 0)));
}
STEAM_BUILTIN(F_SteamClearAchievement) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    result = RValue::Real(Steam_ClearAchievement(SteamArgText(args, 0)));
}
STEAM_BUILTIN(F_SteamSetStatInt) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    const char* name = SteamArgText(args, 0);
    // The integer and the float form differ in how the value is read, GetArgInt32 here and
    // GetArgReal below, so the script must pick the one that fits the statistic.
    result = RValue::Real(Steam_SetStatInt(name, GetArgInt32(args, 1)));
}
STEAM_BUILTIN(F_SteamSetStatFloat) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    const char* name = SteamArgText(args, 0);
    result = RValue::Real(Steam_SetStatFloat(name, GetArgReal(args, 1)));
}
STEAM_BUILTIN(F_SteamSetStatAvgRate) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    const char* name = SteamArgText(args, 0);
    const double count = GetArgReal(args, 1);
    // The two numbers keep their script order, count first. Both are doubles, so an exchange would
    // compile without a warning.
    result = RValue::Real(Steam_SetStatAvgRate(name, count, GetArgReal(args, 2)));
}
STEAM_BUILTIN(F_SteamGetStatInt) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    result = RValue::Real(Steam_GetStatInt(SteamArgText(args, 0)));
}
STEAM_BUILTIN(F_SteamGetStatFloat) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    result = RValue::Real(Steam_GetStatFloat(SteamArgText(args, 0)));
}
STEAM_BUILTIN(F_SteamGetStatAvgRate) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    result = RValue::Real(Steam_GetStatAvgRate(SteamArgText(args, 0)));
}
// These two write no result, with or without Steam.
STEAM_BUILTIN(F_SteamResetAllStats) {
    // None makes SteamOff write nothing, so the result is the same untouched value whether or not
    // Steam runs.
    if (SteamOff(result, SteamFailure::None)) return;
    Steam_ResetAllStats(false);
}
STEAM_BUILTIN(F_SteamResetAllStatsAchievements) {
    if (SteamOff(result, SteamFailure::None)) return;
    // The same operation as above with true, which takes the achievements along. The two built-ins
    // exist so that a script cannot lose achievements through a forgotten argument.
    Steam_ResetAllStats(true);
}
STEAM_BUILTIN(F_SteamStatsReady) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    result = RValue::Real(Steam_StatsReady());
}
STEAM_BUILTIN(F_SteamCreateLeaderboard) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    const char* name = SteamArgText(args, 0);
    const int32_t sort = GetArgInt32(args, 1);
    // The name is followed by two integers, the sort order and then the third argument, which are
    // passed on without a range check here.
    result = RValue::Real(Steam_CreateLeaderboard(name, sort, GetArgInt32(args, 2)));
}
STEAM_BUILTIN(F_SteamUploadScore) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    const char* name = SteamArgText(args, 0);
    // The four upload built-ins share Steam_UploadScore and fill in what their script form lacks:
    // -1 where no buffer is given and false where no flag is given. The score moves from second
    // place in the script to last in the call.
    result = RValue::Real(Steam_UploadScore(name, -1, false, GetArgInt32(args, 1)));
}
// Downloads of a range (request type 0 global, 1 around the user).
void DownloadRange(RValue& result, RValue* args, int32_t requestType) {
    // The helper makes the Steam test itself, so the two built-ins that use it need none of their
    // own.
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    const char* name = SteamArgText(args, 0);
    const int32_t start = GetArgInt32(args, 1);
    // The request type goes between the name and the range: steam_download_scores("L", 1, 10)
    // becomes Steam_DownloadScores("L", 0, 1, 10), and the form around the user differs only in
    // having 1 as the second value.
    result = RValue::Real(Steam_DownloadScores(name, requestType, start, GetArgInt32(args, 2)));
}
STEAM_BUILTIN(F_SteamDownloadScoresAroundUser) {
    DownloadRange(result, args, 1);
}
STEAM_BUILTIN(F_SteamDownloadScores) {
    DownloadRange(result, args, 0);
}
STEAM_BUILTIN(F_SteamDownloadFriendsScores) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    // Request type 2 is for friends. The script gives no range, so both ends are passed as 0.
    result = RValue::Real(Steam_DownloadScores(SteamArgText(args, 0), 2, 0, 0));
}
STEAM_BUILTIN(F_SteamUploadScoreBuffer) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    const char* name = SteamArgText(args, 0);
    const int32_t score = GetArgInt32(args, 1);
    // The score is read first because it comes first in the script, although the call takes the
    // buffer earlier: steam_upload_score_buffer("L", 50, 3) becomes Steam_UploadScore("L", 3,
    // false, 50). Both are integers, so a mix-up would compile.
    result = RValue::Real(Steam_UploadScore(name, GetArgInt32(args, 2), false, score));
}
STEAM_BUILTIN(F_SteamUploadScoreExt) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    const char* name = SteamArgText(args, 0);
    const int32_t score = GetArgInt32(args, 1);
    // Here the third argument is the flag, whereas in the buffer form it is the buffer; -1 again
    // stands for no buffer.
    result = RValue::Real(Steam_UploadScore(name, -1, GetArgBool(args, 2), score));
}
STEAM_BUILTIN(F_SteamUploadScoreBufferExt) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    const char* name = SteamArgText(args, 0);
    const int32_t score = GetArgInt32(args, 1);
    const int32_t buffer = GetArgInt32(args, 2);
    // The full form, where all four values come from the script. The locals keep the script's
    // order of reading, and only the flag is read in the call.
    result = RValue::Real(Steam_UploadScore(name, buffer, GetArgBool(args, 3), score));
}

}  // namespace

// [registration] -------------------------------------------------------------------

void InitSteamFunctions() {
    // The data file's header holds the application id (0 for none).
    Steam_SetApplicationId(static_cast<int32_t>(Header_Info().steamAppId));
    // The application id has to be set before this call. No result is looked at, because a failed
    // start is handled later: each built-in asks for itself whether Steam is running.
    Steam_Init();
    // Local to this function and without the flag column that the sound tables have, since the
    // whole family is registered with the same value.
    struct Row {
        const char* name;
        BuiltinFunction function;
        int32_t argumentCount;
    };
    // The count in each row has to cover the highest position its function reads:
    // F_SteamUploadScoreBufferExt reads position 3 and so has 4. For the two built-ins that share
    // DownloadRange, that means 3, as the helper reads up to position 2.
    static const Row kRows[] = {
        {"steam_activate_overlay", F_SteamActivateOverlay, 1},
        {"steam_is_overlay_enabled", F_SteamIsOverlayEnabled, 0},
        {"steam_is_overlay_activated", F_SteamIsOverlayActivated, 0},
        {"steam_get_persona_name", F_SteamGetPersonaName, 0},
        {"steam_initialised", F_SteamInitialised, 0},
        {"steam_is_screenshot_requested", F_SteamIsScreenshotRequested, 0},
        {"steam_send_screenshot", F_SteamSendScreenshot, 3},
        {"steam_is_user_logged_on", F_SteamIsUserLoggedOn, 0},
        {"steam_get_user_steam_id", F_SteamGetUserSteamId, 0},
        {"steam_current_game_language", F_SteamCurrentGameLanguage, 1},
        {"steam_available_languages", F_SteamAvailableLanguages, 1},
        {"steam_activate_overlay_browser", F_SteamActivateOverlayBrowser, 1},
        {"steam_activate_overlay_user", F_SteamActivateOverlayUser, 2},
        {"steam_activate_overlay_store", F_SteamActivateOverlayStore, 1},
        {"steam_get_user_persona_name", F_SteamGetUserPersonaName, 1},
        {"steam_get_app_id", F_SteamGetAppId, 0},
        {"steam_get_user_account_id", F_SteamGetUserAccountId, 0},
        {"steam_is_cloud_enabled_for_app", F_SteamIsCloudEnabledForApp, 0},
        {"steam_is_cloud_enabled_for_account", F_SteamIsCloudEnabledForAccount, 0},
        {"steam_file_persisted", F_SteamFilePersisted, 1},
        {"steam_get_quota_total", F_SteamGetQuotaTotal, 0},
        {"steam_get_quota_free", F_SteamGetQuotaFree, 0},
        {"steam_file_write", F_SteamFileWrite, 3},
        {"steam_file_write_file", F_SteamFileWriteFile, 2},
        {"steam_file_read", F_SteamFileRead, 1},
        {"steam_file_delete", F_SteamFileDelete, 1},
        {"steam_file_exists", F_SteamFileExists, 1},
        {"steam_file_size", F_SteamFileSize, 1},
        {"steam_file_share", F_SteamFileShare, 1},
        {"steam_publish_workshop_file", F_SteamPublishWorkshopFile, 4},
        {"steam_set_achievement", F_SteamSetAchievement, 1},
        {"steam_get_achievement", F_SteamGetAchievement, 1},
        {"steam_clear_achievement", F_SteamClearAchievement, 1},
        {"steam_set_stat_int", F_SteamSetStatInt, 2},
        {"steam_set_stat_float", F_SteamSetStatFloat, 2},
        {"steam_set_stat_avg_rate", F_SteamSetStatAvgRate, 3},
        {"steam_get_stat_int", F_SteamGetStatInt, 1},
        {"steam_get_stat_float", F_SteamGetStatFloat, 1},
        {"steam_get_stat_avg_rate", F_SteamGetStatAvgRate, 1},
        {"steam_reset_all_stats", F_SteamResetAllStats, 0},
        {"steam_reset_all_stats_achievements", F_SteamResetAllStatsAchievements, 0},
        {"steam_stats_ready", F_SteamStatsReady, 0},
        {"steam_create_leaderboard", F_SteamCreateLeaderboard, 3},
        {"steam_upload_score", F_SteamUploadScore, 2},
        {"steam_download_scores_around_user", F_SteamDownloadScoresAroundUser, 3},
        {"steam_download_scores", F_SteamDownloadScores, 3},
        {"steam_download_friends_scores", F_SteamDownloadFriendsScores, 1},
        {"steam_upload_score_buffer", F_SteamUploadScoreBuffer, 3},
        {"steam_upload_score_ext", F_SteamUploadScoreExt, 3},
        {"steam_upload_score_buffer_ext", F_SteamUploadScoreBufferExt, 4},
    };
    for (const Row& row : kRows)
        AddBuiltinFunction(row.name, row.function, row.argumentCount, false);
    // Must follow the loop, because the workshop names come last in the family's order. It is
    // called without regard to whether Steam started, so scripts find those names either way.
    RegisterSteamWorkshopFunctions();
}
