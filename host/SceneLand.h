// The land object of a scene description, made through the plug-in module's land
// object class, so that its code, rollouts and build are the module's.
#pragma once

#include <string>

#include "SceneFile.h"

class ClassDesc2;
class IParamBlock2;
class Object;
class ParamBlockDesc2;

// The description of the land object class's parameter block, which the scene
// reader fills a block of; null, with the reason in error, when the class has none.
ParamBlockDesc2* LandBlockDesc(ClassDesc2* landClass, std::string& error);

// Every value of `from` into the parameter of the same id of `to` (node, integer
// and float parameters and tables, at time 0).
void CopyBlockValues(IParamBlock2* from, IParamBlock2* to);

// A new land object of landClass as the object of scene.landNode, holding every
// value of scene.landBlock, which is deleted (and set to null) in every case.
// Null, with the reason in error, when the class makes no land object.
Object* MakeSceneLandObject(ClassDesc2* landClass, LoadedScene& scene, std::string& error);
