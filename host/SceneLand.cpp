/*
 * Moves the land parameters read from a scene file into a land object made by the module's own
 * class. LandBlockDesc supplies the description that the reader fills a block of;
 * MakeSceneLandObject later creates the object, copies that block into it and deletes the block.
 */
#include "SceneLand.h"

#include "land/LandParamBlock.h"
#include "platform/params/ClassDesc2.h"
#include "platform/params/ParamBlock2.h"
#include "platform/scene/INode.h"
#include "platform/scene/Object.h"

void CopyBlockValues(IParamBlock2* from, IParamBlock2* to) {
    for (const ParamDef& d : from->GetDesc()->params) {
        // A single parameter is copied as one value at index 0, a table entry by entry.
        const int n = IsTabType(d.type) ? from->Count(d.id) : 1;
        for (int i = 0; i < n; ++i) {
            Interval valid = FOREVER;
            const int base = BaseType(d.type);
            if (base == TYPE_INODE) {
                INode* node = nullptr;
                // A value that cannot be read is skipped, so the target keeps what it had.
                if (from->GetValue(d.id, 0, node, valid, i)) to->SetValue(d.id, 0, node, i);
            } else if (base == TYPE_INT || base == TYPE_BOOL) {
                int v = 0;
                if (from->GetValue(d.id, 0, v, valid, i)) to->SetValue(d.id, 0, v, i);
            } else {
                float v = 0.0f;
                if (from->GetValue(d.id, 0, v, valid, i)) to->SetValue(d.id, 0, v, i);
            }
        }
    }
}

ParamBlockDesc2* LandBlockDesc(ClassDesc2* landClass, std::string& error) {
    ParamBlockDesc2* desc = landClass->GetParamBlockDescByID(kLandParamBlockId);
    if (!desc) error = "the module's land object class has no parameter block";
    return desc;
}

Object* MakeSceneLandObject(ClassDesc2* landClass, LoadedScene& scene, std::string& error) {
    auto* land = dynamic_cast<Object*>(static_cast<Animatable*>(landClass->Create(FALSE)));
    if (!land || !land->GetParamBlock(0)) {
        error = "the module's land object class made no land object";
        if (land) land->DeleteThis();
        land = nullptr;
    } else {
        scene.landNode->SetObjectRef(land);
        CopyBlockValues(scene.landBlock, land->GetParamBlock(0));
    }
    // Both branches end here, so the block is gone even when no object was made and the caller
    // must not delete it again.
    scene.landBlock->DeleteThis();
    scene.landBlock = nullptr;
    return land;
}
