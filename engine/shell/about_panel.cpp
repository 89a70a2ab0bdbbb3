#include "engine/shell/about_panel.h"

#include "engine/data/options_ini.h"
#include "engine/runtime/platform_services.h"
#include "engine/shell/window_delegate.h"
#include "platform/video/video.h"

AboutPanelText AboutPanel_Text() {
    const MacInfo& mac = Options_MacInfo();
    // The conditional yields a temporary string in both cases, which this reference keeps alive
    // until the function returns.
    const std::string& name =
        WindowDelegate.gameName.empty() ? std::string(kBundleDisplayName) : WindowDelegate.gameName;
    AboutPanelText t;
    t.title = "About " + name;
    t.message = name + "\nVersion " + std::to_string(mac.majorVersion) + "." +
                std::to_string(mac.minorVersion) + "." + std::to_string(mac.buildVersion) + "\n" +
                (WindowDelegate.copyright.empty() ? kEngineCopyright : WindowDelegate.copyright);
    return t;
}

void ShowAboutWindow() {
    if (!Engine.video) return;
    const AboutPanelText t = AboutPanel_Text();
    MessageBoxSpec spec;
    spec.kind = MessageBoxKind::Information;
    spec.title = t.title;
    spec.message = t.message;
    Engine.video->ShowMessageBox(spec);
}
