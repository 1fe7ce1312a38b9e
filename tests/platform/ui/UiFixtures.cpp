// The test module's class, block description and recording procedure.
#include "UiFixtures.h"

#include "platform/ui/Spinner.h"

namespace uitest {

// Keeps each message the parameter rollout's procedure receives and, for spinner messages, the
// block's value at that moment, which shows whether the block was updated before the procedure was
// told. The accessors hold function statics, built at first use, so BlockDesc can call Desc and
// ParamsProc during start-up whatever the order of initialisation.
INT_PTR RecordingProc::DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam,
                               LPARAM lParam) {
    float value = 0.0f;
    if (msg == CC_SPINNER_CHANGE || msg == CC_SPINNER_BUTTONUP) {
        IParamBlock2* pb = map->GetParamBlock();
        // The low word is the spinner's id; any id other than kSpinIter is read as the size.
        value = LOWORD(wParam) == kSpinIter ? static_cast<float>(pb->GetInt(kIter))
                                            : pb->GetFloat(kSize);
    }
    heard.push_back(Heard{msg, wParam, lParam, t, value});
    return 0;
}

TestClassDesc& Desc() {
    static TestClassDesc cd;
    return cd;
}

RecordingProc& ParamsProc() {
    static RecordingProc proc;
    return proc;
}

// clang-format off
ParamBlockDesc2& BlockDesc() {
    // Arguments are read by position: the 2 must match the two map rows, and p_end closes each
    // parameter and then the block. The pick rollout has no procedure.
    static ParamBlockDesc2 desc(
        0, u"parameters", 0, &Desc(), P_AUTO_CONSTRUCT | P_AUTO_UI | P_MULTIMAP, 0,
        2,
        kMapParams, kDlgParams, 4, 0, 0, &ParamsProc(),
        kMapPick,   kDlgPick,   5, 0, 0, static_cast<ParamMap2UserDlgProc*>(nullptr),
        kIter, u"Interations", TYPE_INT, 0, 0,
            p_default, 10, p_range, 1, 16,
            p_ui, kMapParams, TYPE_SPINNER, EDITTYPE_INT, kEditIter, kSpinIter, SPIN_AUTOSCALE,
            p_end,
        kSize, u"Dummy_Size", TYPE_FLOAT, 0, 0,
            p_default, 100.0, p_range, 0.0001f, 1e8,
            p_ui, kMapParams, TYPE_SPINNER, EDITTYPE_UNIVERSE, kEditSize, kSpinSize, 1.0,
            p_end,
        kSplit, u"Split", TYPE_INT, 0, 0,
            p_default, 0,
            p_ui, kMapParams, TYPE_SINGLECHEKBOX, kCheck,
            p_end,
        kType, u"Type", TYPE_INT, 0, 0,
            p_default, 1,
            p_ui, kMapParams, TYPE_RADIO, 3, kRadio0, kRadio1, kRadio2,
            p_end,
        kNode, u"Land_Object", TYPE_INODE, 0, 0,
            p_ui, kMapPick, TYPE_PICKNODEBUTTON, kPickButton,
            p_end,
        p_end);
    return desc;
}
// clang-format on

// The description registers with its class when the test program starts.
const bool kDescribed = (BlockDesc(), true);

} // namespace uitest
