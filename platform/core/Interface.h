// The host's core interface (GetCOREInterface): progress bar and cancel state, the
// scene (root node, node by handle), current time, viewport redraw.
//
// Progress: every start, update and end is recorded with its arguments, in order,
// so tests can read the exact sequence (ProgressCalls). Listeners (the command-line
// host's terminal display) see each call as it happens.
//
// Cancel: GetCancel answers the cancel state. It stays set until SetCancel(FALSE)
// (ProgressStart does not clear it unless SetCancelClearedAtStart(true)). Tests can
// arm it to be set after the k-th progress update from now (SetCancelAfterUpdates).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "../base/MString.h"
#include "../base/MaxTypes.h"
#include "../scene/Scene.h"
#include "PickMode.h"

class ReferenceTarget;
class Modifier;

constexpr DWORD REDRAW_BEGIN = 1;
constexpr DWORD REDRAW_INTERACTIVE = 2;
constexpr DWORD REDRAW_END = 4;
constexpr DWORD REDRAW_NORMAL = 8;

struct ProgressCall {
    enum Kind { Start, Update, End } kind;
    std::string title;     // Start: the title; Update: the new title or empty
    int percent = 0;       // Update only
    BOOL showPercent = TRUE;
    BOOL dispBar = TRUE;   // Start only
    bool hasTitle = false; // Update: a new title was given
};

class Interface {
public:
    Interface();
    virtual ~Interface();

    // Progress bar. ProgressStart records the call, calls fn(arg) when fn is given
    // and answers TRUE; the caller then does its work and ends the bar.
    virtual BOOL ProgressStart(const MCHAR* title, BOOL dispBar, LPTHREAD_START_ROUTINE fn, LPVOID arg);
    virtual void ProgressUpdate(int pct, BOOL showPct = TRUE, const MCHAR* title = nullptr);
    virtual void ProgressEnd();
    virtual BOOL GetCancel();
    virtual void SetCancel(BOOL sw);

    // Scene.
    virtual INode* GetRootNode();
    virtual INode* GetINodeByHandle(ULONG handle);
    Scene& GetScene() { return scene_; }

    // Time.
    virtual TimeValue GetTime() { return time_; }
    virtual void SetTime(TimeValue t, BOOL redraw = TRUE) { time_ = t; }

    // The user applies a modifier to a node from the modify panel's list: a
    // world-space modifier at modIndex (0: on top) of the node's world-space
    // derived object, made when the node has none; any other modifier at modIndex
    // of the object-space stack, which wraps the object reference in a derived
    // object the first time. FALSE, changing nothing, for a node without an object
    // and for an index outside the stack. The node evaluates anew.
    virtual BOOL AddModifier(INode& node, Modifier& mod, int modIndex = 0);

    // Viewports: recorded in the call log as "RedrawViews".
    virtual void RedrawViews(TimeValue t, DWORD vpFlags = REDRAW_NORMAL, ReferenceTarget* change = nullptr);

    // Pick modes (PickMode.h).
    virtual void SetPickMode(PickModeCallback* mode);
    virtual void ClearPickMode();
    virtual PickModeCallback* GetCurPickMode() { return pickMode_; }
    virtual INode* PickNode(HWND hWnd, IPoint2 pt, PickNodeCallback* filter = nullptr);

    // The font of the host's user interface (set by the user-interface layer).
    virtual HFONT GetAppHFont() { return appFont_; }
    void SetAppHFont(HFONT font) { appFont_ = font; }

    // Test and host hooks.
    const std::vector<ProgressCall>& ProgressCalls() const { return progress_; }
    void ClearProgressCalls() { progress_.clear(); }
    // Percentages of the updates since the last start with this title, up to its
    // end (updates of phases started inside it are not counted).
    std::vector<int> ProgressUpdatesOf(const std::string& title) const;
    // The cancel state becomes set right after the k-th ProgressUpdate from now
    // (k >= 1); 0 or less disarms.
    void SetCancelAfterUpdates(int k);
    void SetCancelClearedAtStart(bool on) { cancelClearedAtStart_ = on; }
    bool ProgressOpen() const { return progressDepth_ > 0; }
    int ProgressDepth() const { return progressDepth_; }
    void SetProgressListener(std::function<void(const ProgressCall&)> f) { listener_ = std::move(f); }
    const std::function<void(const ProgressCall&)>& ProgressListener() const { return listener_; }
    // Clears the scene, progress record, open-bar depth, cancel state (also the
    // armed countdown and the clear-at-start switch) and time, and forgets the
    // active pick mode without calling it (its object may be gone). The listener
    // and the application font stay.
    void Reset();

private:
    void record(const ProgressCall& c);
    Scene scene_;
    std::vector<ProgressCall> progress_;
    std::function<void(const ProgressCall&)> listener_;
    bool cancel_ = false;
    int cancelCountdown_ = 0;
    bool cancelClearedAtStart_ = false;
    int progressDepth_ = 0;
    TimeValue time_ = 0;
    PickModeCallback* pickMode_ = nullptr;
    HFONT appFont_ = nullptr;
};

// The interface handed to BeginEditParams / EndEditParams: the core interface itself.
class IObjParam : public Interface {};

// The one core interface of the process (created on first use, never destroyed, so
// it outlives every static object of the module and the host).
Interface* GetCOREInterface();
// The same object, as handed to BeginEditParams.
IObjParam* GetIObjParam();
