// Set-up of the host's user interface when the library loads.
#include "CustomControl.h"

#include "AutoRollouts.h"
#include "ColorSwatch.h"
#include "ControlWindow.h"
#include "CustButton.h"
#include "CustEdit.h"
#include "Spinner.h"
#include "platform/core/Interface.h"
#include "platform/win32/user/Gdi.h"

int LiveCustomControlHandles() {
    return ui::CountedHandles();
}

void InitCustomControls(HINSTANCE instance) {
    // Registering a class twice fails harmlessly, so a second call changes nothing.
    RegisterCustButtonClass();
    RegisterCustEditClass();
    RegisterSpinnerClass();
    RegisterColorSwatchClass();
    InstallAutoRollouts();
    if (!GetCOREInterface()->GetAppHFont())
        GetCOREInterface()->SetAppHFont(GetStockObject(DEFAULT_GUI_FONT));
}

namespace {
struct SetUpAtLoad {
    SetUpAtLoad() { InitCustomControls(); }
} g_setUp;
} // namespace
