// The core interface: progress bar with recording and cancel, scene access,
// redraw recording.
#include "Interface.h"

#include <cstdio>

#include "../base/CallLog.h"
#include "../scene/DerivedObject.h"

Interface::Interface() = default;
Interface::~Interface() = default;

// The call is stored before the listener runs, so a listener that reads the record back finds it
// there.
void Interface::record(const ProgressCall& c) {
    progress_.push_back(c);
    if (listener_) listener_(c);
}

BOOL Interface::ProgressStart(const MCHAR* title, BOOL dispBar, LPTHREAD_START_ROUTINE fn, LPVOID arg) {
    // Cleared before the start is recorded, so a cancel set by the listener survives. Without the
    // option, a cancel left from earlier carries over into this bar.
    if (cancelClearedAtStart_) cancel_ = false;
    ProgressCall c{ProgressCall::Start, MStrToUtf8(title)};
    c.dispBar = dispBar;
    c.hasTitle = true;
    ++progressDepth_;
    record(c);
    // Runs on the calling thread and finishes before ProgressStart returns; its result is dropped.
    if (fn) fn(arg);
    return TRUE;
}

void Interface::ProgressUpdate(int pct, BOOL showPct, const MCHAR* title) {
    ProgressCall c{ProgressCall::Update, title ? MStrToUtf8(title) : std::string()};
    c.percent = pct;
    c.showPercent = showPct;
    c.hasTitle = title != nullptr;
    record(c);
    // Counts down only while armed. After SetCancelAfterUpdates(2) the first update leaves 1 and
    // the second reaches 0 and raises the cancel flag, after that update has been recorded.
    if (cancelCountdown_ > 0 && --cancelCountdown_ == 0) cancel_ = true;
}

void Interface::ProgressEnd() {
    // An unmatched end is still recorded but cannot take the depth below zero.
    if (progressDepth_ > 0) --progressDepth_;
    record(ProgressCall{ProgressCall::End, std::string()});
}

BOOL Interface::GetCancel() { return cancel_ ? TRUE : FALSE; }
void Interface::SetCancel(BOOL sw) { cancel_ = sw != 0; }
void Interface::SetCancelAfterUpdates(int k) { cancelCountdown_ = k > 0 ? k : 0; }

// Finds the latest start with this title, then collects the percentages reported directly under
// it, leaving out nested bars. For start A, 10, start B, 50, end, 20, end, the answer for A is 10,
// 20. An unknown title leaves start at the size and gives an empty list.
std::vector<int> Interface::ProgressUpdatesOf(const std::string& title) const {
    size_t start = progress_.size();
    for (size_t i = progress_.size(); i-- > 0;)
        if (progress_[i].kind == ProgressCall::Start && progress_[i].title == title) {
            start = i;
            break;
        }
    std::vector<int> out;
    int depth = 0;
    for (size_t i = start; i < progress_.size(); ++i) {
        const ProgressCall& c = progress_[i];
        if (c.kind == ProgressCall::Start) {
            ++depth;
        } else if (c.kind == ProgressCall::End) {
            if (--depth == 0) break;
        } else if (depth == 1) {
            out.push_back(c.percent);
        }
    }
    return out;
}

INode* Interface::GetRootNode() { return scene_.GetRootNode(); }
INode* Interface::GetINodeByHandle(ULONG handle) { return scene_.GetINodeByHandle(handle); }

// Draws nothing: the time and flags go to the call log, and change is not used.
void Interface::RedrawViews(TimeValue t, DWORD vpFlags, ReferenceTarget* change) {
    char text[48];
    std::snprintf(text, sizeof text, "t=%d flags=%u", static_cast<int>(t), static_cast<unsigned>(vpFlags));
    CallLog::Record("RedrawViews", text);
}

void Interface::SetPickMode(PickModeCallback* mode) {
    PickModeCallback* old = pickMode_;
    if (old) {
        // Cleared before ExitMode, so a ClearPickMode call made from inside it finds no active
        // mode and does not exit the old one twice.
        pickMode_ = nullptr;
        old->ExitMode(GetIObjParam());
    }
    // Setting the active mode again ends it; a mode set meanwhile by ExitMode stays.
    if (!mode || mode == old || pickMode_) return;
    // Set before EnterMode, so the mode is already the active one if EnterMode changes or clears
    // it.
    pickMode_ = mode;
    mode->EnterMode(GetIObjParam());
}

void Interface::ClearPickMode() { SetPickMode(nullptr); }

INode* Interface::PickNode(HWND hWnd, IPoint2 pt, PickNodeCallback* filter) {
    NodePicker* picker = GetNodePicker();
    return picker ? picker->PickNode(hWnd, pt, filter) : nullptr;
}

BOOL Interface::AddModifier(INode& node, Modifier& mod, int modIndex) {
    if (!node.GetObjectRef()) return FALSE;
    if (mod.SuperClassID() == WSM_CLASS_ID) {
        IDerivedObject* wsm = node.GetWSMDerivedObject();
        // Without a derived object the stack counts as empty, so only index 0 passes. The check
        // precedes the creation, so a refused index leaves the node as it was.
        if (modIndex < 0 || modIndex > (wsm ? wsm->NumModifiers() : 0)) return FALSE;
        return node.CreateWSMDerivedObject()->AddModifier(&mod, modIndex);
    }
    auto* stack = dynamic_cast<IDerivedObject*>(node.GetObjectRef());
    if (modIndex < 0 || modIndex > (stack ? stack->NumModifiers() : 0)) return FALSE;
    if (!stack) {
        // A plain object gets its first modifier: the new derived object is built around the
        // node's present object and then takes its place on the node.
        stack = CreateDerivedObject(node.GetObjectRef());
        node.SetObjectRef(stack);
    }
    return stack->AddModifier(&mod, modIndex);
}

// The active pick mode is dropped without a call to ExitMode, and the progress listener stays
// installed.
void Interface::Reset() {
    scene_.Reset();
    progress_.clear();
    cancel_ = false;
    cancelCountdown_ = 0;
    cancelClearedAtStart_ = false;
    progressDepth_ = 0;
    time_ = 0;
    pickMode_ = nullptr;
}

// Built on first use and never deleted; GetCOREInterface answers this same object, so both share
// one scene and one progress record.
IObjParam* GetIObjParam() {
    static IObjParam* const core = new IObjParam;
    return core;
}

Interface* GetCOREInterface() { return GetIObjParam(); }
