// Sections: [items and updates] [subscriptions and item state] [queries]
// [registration]
//
// Ids, update handles and query handles are 64-bit integers; map and list
// arguments are ds handles, a negative one meaning none.
#include <cstdint>
#include <vector>

#include "engine/builtins/steam/steam_builtin_parts.h"
#include "engine/net/steam/steam_ugc.h"
#include "engine/runtime/ref_array.h"
#include "engine/runtime/runtime_error.h"
#include "engine/script/builtin_functions.h"

namespace {

// Script functions for Steam user content: each leaves early when SteamOff says so, otherwise
// reads its arguments by position, hands them to at most one Steam_ call and turns that call's
// return value into the script's result. Nothing is kept here between calls; the script itself
// holds the 64-bit handles and passes them back. An item update runs start, set, submit, and a
// query runs create, set, send, so the handle from the first step is needed by the later ones.
// RegisterSteamWorkshopFunctions ties the functions to their script names and argument counts.
uint64_t Id(RValue* args, int n) {
    return static_cast<uint64_t>(GetArgInt64(args, n));
}
// Goes through the signed 32-bit reader and keeps the bits, so a script's -1 arrives as
// 4294967295.
uint32_t U32(RValue* args, int n) {
    return static_cast<uint32_t>(GetArgInt32(args, n));
}

// [items and updates] ---------------------------------------------------------------

STEAM_BUILTIN(F_SteamUGCDownload) {
    // On a true return the result is whatever SteamOff left in it, and no argument has been read.
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    // Read into a local first because C++ does not fix the order in which call arguments are
    // evaluated; this way argument 0 is converted before argument 1.
    const UGCHandle_t file = Id(args, 0);
    result = RValue::Real(Steam_UGCDownload(file, SteamArgText(args, 1)));
}
STEAM_BUILTIN(F_SteamUGCCreateItem) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    const uint32_t app = U32(args, 0);
    result = RValue::Real(Steam_CreateItem(app, GetArgInt32(args, 1)));
}
STEAM_BUILTIN(F_SteamUGCStartItemUpdate) {
    // The failure value differs from the other update functions because a success here is a
    // handle, not a status number.
    if (SteamOff(result, SteamFailure::None)) return;
    const uint32_t app = U32(args, 0);
    // Returned as Int64 because a double is exact only up to 2^53: 9007199254740993 would come
    // back as 9007199254740992, and the later setters would get a different handle.
    result = RValue::Int64(static_cast<int64_t>(Steam_StartItemUpdate(app, Id(args, 1))));
}
STEAM_BUILTIN(F_SteamUGCSetItemTitle) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    const UGCUpdateHandle_t update = Id(args, 0);
    result = RValue::Real(Steam_SetItemTitle(update, SteamArgText(args, 1)));
}
STEAM_BUILTIN(F_SteamUGCSetItemDescription) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    const UGCUpdateHandle_t update = Id(args, 0);
    result = RValue::Real(Steam_SetItemDescription(update, SteamArgText(args, 1)));
}
STEAM_BUILTIN(F_SteamUGCSetItemVisibility) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    const UGCUpdateHandle_t update = Id(args, 0);
    // The number is passed on as it is, with no range check at this level.
    result = RValue::Real(Steam_SetItemVisibility(update, GetArgInt32(args, 1)));
}
// The tags are the string elements of the array's first row, in order.
STEAM_BUILTIN(F_SteamUGCSetItemTags) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    const UGCUpdateHandle_t update = Id(args, 0);
    // Checked before the array pointer is used, since pArray means something only for a value of
    // array kind.
    if (args[1].Kind() != VALUE_ARRAY) {
        // The position in the message counts from one, so args[1] is reported as argument 2.
        RuntimeError("%s argument %d incorrect type (%s) expecting a %s", "steam_ugc_set_item_tags",
                     2, GetValueKindName(&args[1]), "Array");
        // Set explicitly so that the script gets 0 if RuntimeError comes back.
        result = RValue::Real(0);
        return;
    }
    // Holds borrowed pointers into the array's own strings, so the array must stay unchanged until
    // Steam_SetItemTags has returned.
    std::vector<const char*> tags;
    // A missing first row leaves the list empty. Elements of other kinds are skipped, not
    // converted: ["rpg", 5, "2d"] gives the two tags "rpg" and "2d". A string value with a null
    // pointer still counts, as an empty tag.
    if (const ArrayRow* row = ArrayRowAt(args[1].pArray, 0))
        for (int32_t i = 0; i < row->m_Length; ++i)
            if (row->m_Elements[i].Kind() == VALUE_STRING)
                tags.push_back(row->m_Elements[i].pString ? row->m_Elements[i].pString->Text()
                                                          : "");
    // An empty list is not sent: both [] and [1, 2] give 0 without a Steam_SetItemTags call.
    result = RValue::Real(tags.empty() ? 0 : Steam_SetItemTags(update, tags));
}
STEAM_BUILTIN(F_SteamUGCSetItemContent) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    const UGCUpdateHandle_t update = Id(args, 0);
    result = RValue::Real(Steam_SetItemContent(update, SteamArgText(args, 1)));
}
STEAM_BUILTIN(F_SteamUGCSetItemPreview) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    const UGCUpdateHandle_t update = Id(args, 0);
    result = RValue::Real(Steam_SetItemPreview(update, SteamArgText(args, 1)));
}
STEAM_BUILTIN(F_SteamUGCSubmitItemUpdate) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    const UGCUpdateHandle_t update = Id(args, 0);
    result = RValue::Real(Steam_SubmitItemUpdate(update, SteamArgText(args, 1)));
}
STEAM_BUILTIN(F_SteamUGCGetItemUpdateProgress) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    const UGCUpdateHandle_t update = Id(args, 0);
    // The map handle is read as signed so that a negative "none" survives; U32 would make it a
    // large positive number.
    result = RValue::Real(Steam_GetItemUpdateProgress(update, GetArgInt32(args, 1)));
}

// [subscriptions and item state] -----------------------------------------------------

STEAM_BUILTIN(F_SteamUGCSubscribeItem) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    result = RValue::Real(Steam_SubscribeItem(Id(args, 0)));
}
STEAM_BUILTIN(F_SteamUGCUnsubscribeItem) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    result = RValue::Real(Steam_UnsubscribeItem(Id(args, 0)));
}
STEAM_BUILTIN(F_SteamUGCNumSubscribedItems) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    result = RValue::Real(Steam_NumSubscribedItems());
}
STEAM_BUILTIN(F_SteamUGCGetSubscribedItems) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    // The list handle stays signed for the same reason as the map handles.
    result = RValue::Real(Steam_GetSubscribedItems(GetArgInt32(args, 0)));
}
STEAM_BUILTIN(F_SteamUGCGetItemInstallInfo) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    const PublishedFileId_t item = Id(args, 0);
    result = RValue::Real(Steam_GetItemInstallInfo(item, GetArgInt32(args, 1)));
}
STEAM_BUILTIN(F_SteamUGCGetItemUpdateInfo) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    const PublishedFileId_t item = Id(args, 0);
    result = RValue::Real(Steam_GetItemUpdateInfo(item, GetArgInt32(args, 1)));
}
STEAM_BUILTIN(F_SteamUGCRequestItemDetails) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    const PublishedFileId_t item = Id(args, 0);
    result = RValue::Real(Steam_RequestItemDetails(item, U32(args, 1)));
}

// [queries] -----------------------------------------------------------------------------

void SetQuery(RValue& result, UGCQueryHandle_t query) {
    result = RValue::Int64(static_cast<int64_t>(query));
}
STEAM_BUILTIN(F_SteamUGCCreateQueryUser) {
    // The Int64 form of the failure keeps the result's type the same whether or not Steam is on.
    if (SteamOff(result, SteamFailure::Int64MinusOne)) return;
    // Declarators in one declaration are evaluated left to right, so arguments 0, 1 and 2 are read
    // in order, and the fourth follows inside the call.
    const uint32_t list = U32(args, 0), matching = U32(args, 1), sort = U32(args, 2);
    SetQuery(result, Steam_CreateQueryUser(list, matching, sort, U32(args, 3)));
}
STEAM_BUILTIN(F_SteamUGCCreateQueryUserEx) {
    if (SteamOff(result, SteamFailure::Int64MinusOne)) return;
    const uint32_t list = U32(args, 0), matching = U32(args, 1), sort = U32(args, 2);
    // The account is argument 4 and the creator argument 5. Only the last argument is read inside
    // the call; a second read there would have no fixed order.
    const uint32_t page = U32(args, 3), account = U32(args, 4), creator = U32(args, 5);
    SetQuery(result,
             Steam_CreateQueryUserEx(list, matching, sort, page, account, creator, U32(args, 6)));
}
STEAM_BUILTIN(F_SteamUGCCreateQueryAll) {
    if (SteamOff(result, SteamFailure::Int64MinusOne)) return;
    const uint32_t type = U32(args, 0), matching = U32(args, 1);
    SetQuery(result, Steam_CreateQueryAll(type, matching, U32(args, 2)));
}
STEAM_BUILTIN(F_SteamUGCCreateQueryAllEx) {
    if (SteamOff(result, SteamFailure::Int64MinusOne)) return;
    const uint32_t type = U32(args, 0), matching = U32(args, 1), page = U32(args, 2);
    // Unlike the user query, this one takes no account, so the creator follows the page directly.
    const uint32_t creator = U32(args, 3);
    SetQuery(result, Steam_CreateQueryAllEx(type, matching, page, creator, U32(args, 4)));
}

// The setters: the query handle and one value handed to one client call.
template <bool (ISteamUGC::*Set)(UGCQueryHandle_t, const char*)>
STEAM_BUILTIN(F_SteamUGCQueryText) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    const UGCQueryHandle_t query = Id(args, 0);
    // Set is a template argument, not a run-time one, so each instantiation is a separate plain
    // function that fits the registration table.
    result = RValue::Real(Steam_SetQueryText(query, Set, SteamArgText(args, 1)));
}
// The flag version differs only in the setter's type and in how argument 1 is converted.
template <bool (ISteamUGC::*Set)(UGCQueryHandle_t, bool)>
STEAM_BUILTIN(F_SteamUGCQueryFlag) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    const UGCQueryHandle_t query = Id(args, 0);
    // Any nonzero integer counts as true, so -1 switches the flag on just as 1 does.
    result = RValue::Real(Steam_SetQueryFlag(query, Set, GetArgInt32(args, 1) != 0));
}
// For setters that take an unsigned number. Argument 1 goes through U32, so a negative value wraps
// instead of being refused.
template <bool (ISteamUGC::*Set)(UGCQueryHandle_t, uint32_t)>
STEAM_BUILTIN(F_SteamUGCQueryCount) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    const UGCQueryHandle_t query = Id(args, 0);
    result = RValue::Real(Steam_SetQueryNumber(query, Set, U32(args, 1)));
}
STEAM_BUILTIN(F_SteamUGCSendQuery) {
    if (SteamOff(result, SteamFailure::MinusOne)) return;
    // Takes only the handle, so the filters and flags must have been set on it by earlier calls.
    result = RValue::Real(Steam_SendQuery(Id(args, 0)));
}

}  // namespace

// [registration] ------------------------------------------------------------------------

void RegisterSteamWorkshopFunctions() {
    // One line of the table: the script name, the function behind it and the number of arguments
    // it is registered with.
    struct Row {
        const char* name;
        BuiltinFunction function;
        // Must cover the highest index the function reads, as the bodies do not check the count
        // themselves: F_SteamUGCCreateQueryUserEx reads args[6] and so needs 7.
        int32_t argumentCount;
    };
    // To add a setter of an existing shape, a new row with another ISteamUGC member is enough; the
    // compiler rejects a member whose signature does not match the template.
    static const Row kRows[] = {
        {"steam_ugc_download", F_SteamUGCDownload, 2},
        {"steam_ugc_create_item", F_SteamUGCCreateItem, 2},
        {"steam_ugc_start_item_update", F_SteamUGCStartItemUpdate, 2},
        {"steam_ugc_set_item_title", F_SteamUGCSetItemTitle, 2},
        {"steam_ugc_set_item_description", F_SteamUGCSetItemDescription, 2},
        {"steam_ugc_set_item_visibility", F_SteamUGCSetItemVisibility, 2},
        {"steam_ugc_set_item_tags", F_SteamUGCSetItemTags, 2},
        {"steam_ugc_set_item_content", F_SteamUGCSetItemContent, 2},
        {"steam_ugc_set_item_preview", F_SteamUGCSetItemPreview, 2},
        {"steam_ugc_submit_item_update", F_SteamUGCSubmitItemUpdate, 2},
        {"steam_ugc_get_item_update_progress", F_SteamUGCGetItemUpdateProgress, 2},
        {"steam_ugc_subscribe_item", F_SteamUGCSubscribeItem, 1},
        {"steam_ugc_unsubscribe_item", F_SteamUGCUnsubscribeItem, 1},
        {"steam_ugc_num_subscribed_items", F_SteamUGCNumSubscribedItems, 0},
        {"steam_ugc_get_subscribed_items", F_SteamUGCGetSubscribedItems, 1},
        {"steam_ugc_get_item_install_info", F_SteamUGCGetItemInstallInfo, 2},
        {"steam_ugc_get_item_update_info", F_SteamUGCGetItemUpdateInfo, 2},
        {"steam_ugc_request_item_details", F_SteamUGCRequestItemDetails, 2},
        {"steam_ugc_create_query_user", F_SteamUGCCreateQueryUser, 4},
        {"steam_ugc_create_query_user_ex", F_SteamUGCCreateQueryUserEx, 7},
        {"steam_ugc_create_query_all", F_SteamUGCCreateQueryAll, 3},
        {"steam_ugc_create_query_all_ex", F_SteamUGCCreateQueryAllEx, 5},
        {"steam_ugc_query_set_cloud_filename_filter",
         F_SteamUGCQueryText<&ISteamUGC::SetCloudFileNameFilter>, 2},
        {"steam_ugc_query_set_match_any_tag", F_SteamUGCQueryFlag<&ISteamUGC::SetMatchAnyTag>, 2},
        {"steam_ugc_query_set_search_text", F_SteamUGCQueryText<&ISteamUGC::SetSearchText>, 2},
        {"steam_ugc_query_set_ranked_by_trend_days",
         F_SteamUGCQueryCount<&ISteamUGC::SetRankedByTrendDays>, 2},
        {"steam_ugc_query_add_required_tag", F_SteamUGCQueryText<&ISteamUGC::AddRequiredTag>, 2},
        {"steam_ugc_query_add_excluded_tag", F_SteamUGCQueryText<&ISteamUGC::AddExcludedTag>, 2},
        {"steam_ugc_query_set_return_long_description",
         F_SteamUGCQueryFlag<&ISteamUGC::SetReturnLongDescription>, 2},
        {"steam_ugc_query_set_return_total_only",
         F_SteamUGCQueryFlag<&ISteamUGC::SetReturnTotalOnly>, 2},
        {"steam_ugc_query_set_allow_cached_response",
         F_SteamUGCQueryCount<&ISteamUGC::SetAllowCachedResponse>, 2},
        {"steam_ugc_send_query", F_SteamUGCSendQuery, 1},
    };
    // Every row is registered with the same final argument, false.
    for (const Row& row : kRows)
        AddBuiltinFunction(row.name, row.function, row.argumentCount, false);
}
