/*
 * Runs one scripted editing session on a scene's land object and writes what it leaves behind.
 * Control goes in a line: the script is parsed, the module loaded, the scene read, the land object
 * made, its rollouts opened, the actions run and the outputs saved. Setup errors return at once
 * with status 2, while from the session on the first error is kept in one message and the closing
 * steps still run. Scene objects come from the module, so the scene is reset before the module
 * goes out of scope.
 */
#include "UiCommand.h"

#include <filesystem>
#include <fstream>

#include "BuildRunner.h"
#include "MaterialEditorSession.h"
#include "MaterialScene.h"
#include "ModifierScene.h"
#include "ModuleHost.h"
#include "SceneFile.h"
#include "SceneLand.h"
#include "UiScript.h"
#include "land/LandObjectClassDesc.h"
#include "land/SplineObjectDlgProc.h"
#include "platform/base/CallLog.h"
#include "platform/core/ClassDirectory.h"
#include "platform/core/Interface.h"
#include "platform/core/SceneStore.h"
#include "platform/scene/INode.h"
#include "platform/scene/Object.h"
#include "platform/ui/HSVDlg.h"
#include "platform/ui/Png.h"
#include "platform/ui/RolloutPanel.h"
#include "platform/viewport/Viewport.h"
#include "platform/win32/user/Input.h"

namespace fs = std::filesystem;

namespace {

// The session's outputs; false with the reason in error.
bool WriteRollouts(const fs::path& dir, std::string& error) {
    // The title becomes part of the file name, so two rollouts need different titles to get a
    // picture each. The loop ends at the first failed write and leaves the pictures already
    // written.
    RolloutPanel* panel = GetCommandPanel();
    for (int i = 0; i < panel->NumRollouts(); ++i) {
        const fs::path png = dir / ("rollout_" + MStrToUtf8(panel->GetRolloutTitle(i)) + ".png");
        std::string why;
        if (!SaveWindowPng(panel->GetRolloutWindow(i), png.string(), &why)) {
            error = "cannot write " + png.string() + ": " + why;
            return false;
        }
    }
    return true;
}

bool WriteText(const fs::path& file, const std::string& text, std::string& error) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    // The flush is part of the test because a write error can stay hidden while the text is still
    // in the stream's buffer.
    if (out && (out << text) && out.flush()) return true;
    error = "cannot write " + file.string();
    return false;
}

} // namespace

int RunUiCommand(const UiOptions& opt, std::ostream& out, std::ostream& err) {
    UiScript script;
    std::string error;
    // The script is parsed before the scene is reset or the module loaded, so a malformed line
    // stops the command with nothing done. Without a script the action list stays empty, and the
    // session still opens the rollouts and saves its outputs.
    if (!opt.script.empty() && !ReadUiScript(opt.script, script, error)) {
        err << error << "\n";
        return 2;
    }
    Interface* ip = GetCOREInterface();
    ip->Reset();
    CallLog::SetEnabled(false);
    Viewport::Active().ClearPlaces();
    ModuleHost module;
    if (!module.Load(opt.module.empty() ? DefaultModulePath() : opt.module, error)) {
        err << "kestrum: " << error << "\n";
        return 2;
    }
    // Looked up by superclass and class id together; the land object is later made through this
    // descriptor.
    ClassDesc2* cd = module.FindClass(GEOMOBJECT_CLASS_ID, kLandObjectClassID);
    if (!cd) {
        err << "kestrum: " << module.Module()->Path() << ": the module has no land object class\n";
        return 2;
    }
    ParamBlockDesc2* landDesc = LandBlockDesc(cd, error);
    if (!landDesc) {
        err << "kestrum: " << error << "\n";
        return 2;
    }
    LoadedScene scene;
    try {
        scene = ReadSceneFile(opt.scene, ip->GetScene(), *landDesc);
        ReadSceneMaterialsFile(opt.scene, scene, module);
    } catch (const SceneError& e) {
        err << e.what() << "\n";
        // The maps made so far are the module's: they go before it.
        if (scene.landBlock) scene.landBlock->DeleteThis();
        ip->Reset();
        return 2;
    }
    Object* land = MakeSceneLandObject(cd, scene, error);
    std::error_code ec;
    if (land) fs::create_directories(opt.outDir, ec);
    // The folder is created only once the land object exists, so an unusable scene leaves no empty
    // folder. The message depends on which of the two failed.
    if (!land || ec || !fs::is_directory(opt.outDir)) {
        err << "kestrum: " << (land ? "cannot create the output folder " + opt.outDir : error)
            << "\n";
        ip->Reset();
        return 2;
    }

    // The user selects the land object; its rollouts open; the user acts.
    scene.landNode->SetSelected(true);
    BuildStats stats;
    UiRunRecord record;
    std::string failure; // the whole message
    {
        // The recorder lives as long as the edit session and fills stats, which is declared
        // outside the block because the report below reads it.
        BuildRecorder recorder(stats);
        land->BeginEditParams(GetIObjParam(), 0, nullptr);
        // The scene's texture map opens in the material editor beside them.
        MaterialEditorSession editor;
        editor.Open(scene);
        // A script error already carries its file and line and is printed as it is; a write error
        // gets the program's prefix. Neither returns here, since the rollouts, keys and capture
        // below must be released in both cases.
        if (!RunUiScript(script, record, error))
            failure = error;
        else if (!WriteRollouts(opt.outDir, error) || !editor.WriteRollouts(opt.outDir, error))
            failure = "kestrum: " + error;
        land->EndEditParams(GetIObjParam(), 0, nullptr);
        ReleaseAllKeys();
        ReleaseCapture();
        ClearColorDialogScript();
        recorder.Finish(land);
    }
    const fs::path dir = opt.outDir;
    // The run records left clicks only, so a right click on the button does not count as a press.
    const bool pressed = record.Clicked("Parameters", kCtlGenerateSurface);
    // Each step from here needs failure to be empty, so the first error is the one reported and
    // nothing is written after it. The statistics are written even when the build made nothing.
    if (failure.empty() && pressed && !WriteText(dir / "stats.json", StatsToJson(stats), error))
        failure = "kestrum: " + error;
    // The nodes' modifiers go on after the session, so the saved scene holds them.
    if (failure.empty() && !ApplyModifiers(scene.modifiers, module, error))
        failure = "kestrum: " + error;
    if (failure.empty() &&
        !SaveSceneFile(dir / "scene.kscene", ip->GetScene(), GetClassDirectory(), error))
        failure = "kestrum: " + error;

    int status = 0;
    if (!failure.empty()) {
        err << failure << "\n";
        status = 2;
    } else {
        out << scene.landName << ": " << script.actions.size() << " actions";
        if (pressed)
            out << ", " << stats.vertexCount << " vertices, " << stats.faceCount << " faces";
        out << " -> " << dir.string() << "\n";
        // Reached only when every output was written: status 1 means a complete set of files from
        // a build without a result.
        if (pressed && !stats.result) {
            err << "kestrum: no height line of the Spline_Node list yields a segment; nothing was "
                   "built\n";
            status = 1;
        }
    }
    // The scene's objects go before the module that made them.
    ip->Reset();
    // The module is a local and is destroyed after this return, later than the reset above.
    return status;
}
