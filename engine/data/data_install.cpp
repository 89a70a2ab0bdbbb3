#include "engine/data/data_install.h"

#include "engine/data/options.h"
#include "engine/data/timeline.h"
#include "engine/graphics/shader_assets.h"
#include "engine/script/constants.h"
#include "engine/script/error_report.h"

void Data_Install() {
    ErrorReportHooks.timelineName = TimeLine_GetName;
    ErrorReportHooks.abortOnEveryError = Options_AbortOnError;
    ConstantAssetFinders.timeline = TimeLine_Find;
    ConstantAssetFinders.shader = Shader_Find;
}
