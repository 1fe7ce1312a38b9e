// Parameter blocks, described declaratively at module load (ParamBlockDesc2) and
// made per object from the description (IParamBlock2).
//
// The description constructor reads the host's tag stream:
//   ParamBlockDesc2(id, internalName, localNameStrId, classDesc, flags,
//       [version                        when flags has P_VERSION]
//       [refno                          when flags has P_AUTO_CONSTRUCT]
//       [rollouts:                      when flags has P_AUTO_UI
//          with P_MULTIMAP: count, then per rollout
//              mapId, dialogId, titleStrId, conditionFlags, rollupFlags, userDlgProc
//          otherwise: dialogId, titleStrId, conditionFlags, rollupFlags, userDlgProc]
//       then per parameter:
//          id, internalName, type, [tableSize for table types], flags, displayNameStrId,
//          options ... p_end
//       p_end);
// Options: p_default value; p_range low high; p_ui [mapId with P_MULTIMAP] controlType
// then for TYPE_SPINNER editType editId spinnerId scale, for TYPE_PICKNODEBUTTON,
// TYPE_SINGLECHEKBOX and TYPE_COLORSWATCH the control id, for TYPE_RADIO the count
// then that many control ids; p_refno n; p_tooltip strId; p_prompt strId.
// Float values travel as doubles (C variadic promotion) and are stored as floats,
// so a float parameter's p_default / p_range values must be written as floating
// literals (5.0f or 5.0, never 5); integer, boolean and radio parameters take ints;
// node, reference-target and map parameters take pointers (nullptr, not 0); the
// user dialog procedure of a rollout is a pointer (nullptr when none). Control
// scales are floating values. String parameters take an MCHAR pointer default.
// Colour and point parameters are not supported by the stand-in. A malformed
// stream (unknown tag, unsupported type, duplicate id, negative table size,
// P_OWNERS_REF without p_refno) stops the reading there: the parameters read so
// far are kept and Error() says what went wrong.
//
// Blocks: every table holds its declared size for life; new entries are at their
// defaults. SetValue keeps values inside the declared range (clamping; NaN is
// refused) and notifies dependents with REFMSG_CHANGE. Values are constant over
// time (validity FOREVER). Node entries are references of the block; a deleted
// node reads back null and keeps its slot. P_OWNERS_REF parameters live in the
// owner's references refno + table index.
#pragma once

#include <cstdarg>
#include <memory>
#include <string>
#include <vector>

#include "../base/MString.h"
#include "../base/MaxTypes.h"
#include "../base/Win32Types.h"
#include "../geom/Interval.h"
#include "../scene/INode.h"
#include "../scene/Reference.h"

class ClassDesc2;
class ParamMap2UserDlgProc;
class IParamBlock2;
class Texmap;

// Parameter types.
enum ParamType2 : int {
    TYPE_FLOAT = 0,
    TYPE_INT = 1,
    TYPE_RGBA = 2,
    TYPE_POINT3 = 3,
    TYPE_BOOL = 4,
    TYPE_ANGLE = 5,
    TYPE_PCNT_FRAC = 6,
    TYPE_WORLD = 7,
    TYPE_STRING = 8,
    TYPE_FILENAME = 9,
    TYPE_HSV = 10,
    TYPE_COLOR_CHANNEL = 11,
    TYPE_TIMEVALUE = 12,
    TYPE_RADIOBTN_INDEX = 13,
    TYPE_MTL = 14,
    TYPE_TEXMAP = 15,
    TYPE_BITMAP = 16,
    TYPE_INODE = 17,
    TYPE_REFTARG = 18,
    TYPE_TAB = 0x800,
    TYPE_FLOAT_TAB = TYPE_FLOAT | TYPE_TAB,
    TYPE_INT_TAB = TYPE_INT | TYPE_TAB,
    TYPE_BOOL_TAB = TYPE_BOOL | TYPE_TAB,
    TYPE_TEXMAP_TAB = TYPE_TEXMAP | TYPE_TAB,
    TYPE_INODE_TAB = TYPE_INODE | TYPE_TAB,
    TYPE_REFTARG_TAB = TYPE_REFTARG | TYPE_TAB,
};
inline bool IsTabType(int t) { return (t & TYPE_TAB) != 0; }
inline int BaseType(int t) { return t & ~TYPE_TAB; }

// Block flags.
constexpr USHORT P_AUTO_CONSTRUCT = 0x2;
constexpr USHORT P_AUTO_UI = 0x4;
constexpr USHORT P_MULTIMAP = 0x20;
constexpr USHORT P_CLASS_PARAMS = 0x1;
constexpr USHORT P_VERSION = 0x10;

// Parameter flags.
constexpr int P_ANIMATABLE = 0x1;
constexpr int P_TRANSIENT = 0x2;
constexpr int P_NO_INIT = 0x4;
constexpr int P_COMPUTED_NAME = 0x8;   // flag 8 on node tables: stored, no effect here
constexpr int P_OWNERS_REF = 0x200;
constexpr int P_VARIABLE_SIZE = 0x1000;

// Tags of the stream.
constexpr int p_ui = static_cast<int>(0xC0000003u);
constexpr int p_end = static_cast<int>(0xC0000400u);
constexpr int p_default = static_cast<int>(0xC0000001u);
constexpr int p_range = static_cast<int>(0xC0000002u);
constexpr int p_refno = static_cast<int>(0xC0000004u);
constexpr int p_tooltip = static_cast<int>(0xC0000005u);
constexpr int p_prompt = static_cast<int>(0xC0000006u);
constexpr int p_ms_default = static_cast<int>(0xC0000007u);

// Control types.
constexpr int TYPE_SPINNER = 0;
constexpr int TYPE_RADIO = 1;
constexpr int TYPE_SINGLECHEKBOX = 2;
constexpr int TYPE_MULTILIST = 3;
constexpr int TYPE_COLORSWATCH = 4;
constexpr int TYPE_EDITBOX = 5;
constexpr int TYPE_CHECKBUTTON = 6;
constexpr int TYPE_PICKNODEBUTTON = 7;
constexpr int TYPE_TEXMAPBUTTON = 8;
constexpr int TYPE_INT_COMBOBOX = 9;

// Spinner edit types.
constexpr int EDITTYPE_INT = 0;
constexpr int EDITTYPE_FLOAT = 1;
constexpr int EDITTYPE_UNIVERSE = 2;
constexpr float SPIN_AUTOSCALE = -1.0f;

struct ParamRollout {
    MapID mapId = 0;
    int dialogId = 0;
    StringResID titleId = 0;
    int conditionFlags = 0;
    int rollupFlags = 0;
    ParamMap2UserDlgProc* proc = nullptr;
};

struct ParamUI {
    bool present = false;
    MapID mapId = 0;
    int controlType = -1;
    int editType = 0;
    std::vector<int> ctrlIds;   // spinner: edit id, spinner id; others: their ids
    float scale = 0.0f;
};

struct ParamDef {
    ParamID id = 0;
    MSTR internalName;
    int type = TYPE_FLOAT;
    int tableSize = 0;       // declared size for tables, 0 otherwise
    int flags = 0;
    StringResID displayName = 0;
    // Defaults (the one matching the type is used).
    float defFloat = 0.0f;
    int defInt = 0;
    bool hasRange = false;
    float rangeLowF = 0.0f, rangeHighF = 0.0f;
    int rangeLowI = 0, rangeHighI = 0;
    int refno = -1;          // owner's reference number for P_OWNERS_REF
    StringResID tooltip = 0, prompt = 0;
    ParamUI ui;
};

class ParamBlockDesc2 {
public:
    // Tag-stream constructor (see above); registers itself with cd when cd is given.
    // Construction and destruction are recorded (CallLog::RecordLifetime).
    // flags is an int (not USHORT) because it is the last named parameter before the
    // variadic part, which must not undergo promotion.
    ParamBlockDesc2(BlockID id, const MCHAR* internalName, StringResID localName, ClassDesc2* cd,
                    int flags, ...);
    ~ParamBlockDesc2();

    BlockID ID = 0;
    MSTR int_name;
    StringResID local_name = 0;
    ClassDesc2* cd = nullptr;
    USHORT flags = 0;
    int version = 0;
    int refno = -1;
    std::vector<ParamRollout> rollouts;
    std::vector<ParamDef> params;   // in declaration order

    int Count() const { return static_cast<int>(params.size()); }
    // Declaration index of the parameter, -1 when none has that id.
    int IDtoIndex(ParamID id) const;
    ParamID IndextoID(int index) const { return params[index].id; }
    const ParamDef* GetParamDef(ParamID id) const;
    const ParamDef* FindByName(const MCHAR* name) const;

    // Installs the user dialog procedure for later rollouts of a map.
    void SetUserDlgProc(MapID mapId, ParamMap2UserDlgProc* proc);
    void SetUserDlgProc(ParamMap2UserDlgProc* proc) { SetUserDlgProc(0, proc); }
    ParamMap2UserDlgProc* GetUserDlgProc(MapID mapId = 0) const;
    // Asks open rollouts of this description to show the current values.
    void InvalidateUI();

    // The stand-in's error text when the tag stream was malformed (empty when fine).
    const std::string& Error() const { return error_; }

private:
    void read(std::va_list* ap);
    bool readParam(std::va_list* ap, int id);
    bool readValue(std::va_list* ap, const ParamDef& d, float& f, int& i);
    bool fail(const std::string& what);
    std::string error_;
};

// Texmap is completed by the texture-map layer; it installs the two casts between
// Texmap* and its ReferenceTarget base so that blocks can hold maps. Without them
// the Texmap overloads of GetValue / SetValue answer FALSE.
void SetTexmapRefCasts(ReferenceTarget* (*toRef)(Texmap*), Texmap* (*fromRef)(ReferenceTarget*));

// Builds a block from a description and hooks it as owner's reference refno when
// owner is given and the description has a reference number. Null when the owner
// refuses that reference number (out of its table); the block is then not kept.
IParamBlock2* CreateParameterBlock2(ParamBlockDesc2* desc, ReferenceMaker* owner);

class IParamBlock2 : public ReferenceTarget {
public:
    explicit IParamBlock2(ParamBlockDesc2* desc, ReferenceMaker* owner = nullptr);
    ~IParamBlock2() override;

    ParamBlockDesc2* GetDesc() const { return desc_; }
    BlockID ID() const { return desc_->ID; }
    ReferenceMaker* GetOwner() const { return owner_; }
    int NumParams() const { return desc_->Count(); }

    // Reads: TRUE on success; FALSE for an unknown id, a wrong type or an index out
    // of range (the output is then left as it was). int reads serve integer,
    // boolean, radio and time parameters; float reads float-like parameters (float,
    // angle, percentage, world, colour channel); node reads node parameters;
    // reference-target reads every reference parameter. The time is ignored. valid
    // is narrowed by the value's validity (FOREVER: unchanged).
    BOOL GetValue(ParamID id, TimeValue t, int& v, Interval& valid, int tabIndex = 0);
    BOOL GetValue(ParamID id, TimeValue t, float& v, Interval& valid, int tabIndex = 0);
    BOOL GetValue(ParamID id, TimeValue t, INode*& v, Interval& valid, int tabIndex = 0);
    BOOL GetValue(ParamID id, TimeValue t, ReferenceTarget*& v, Interval& valid, int tabIndex = 0);
    BOOL GetValue(ParamID id, TimeValue t, Texmap*& v, Interval& valid, int tabIndex = 0);

    int GetInt(ParamID id, TimeValue t = 0, int tabIndex = 0);
    float GetFloat(ParamID id, TimeValue t = 0, int tabIndex = 0);
    INode* GetINode(ParamID id, TimeValue t = 0, int tabIndex = 0);
    ReferenceTarget* GetReferenceTarget(ParamID id, TimeValue t = 0, int tabIndex = 0);
    Texmap* GetTexmap(ParamID id, TimeValue t = 0, int tabIndex = 0);

    // Writes: clamps into the declared range, refuses NaN (FALSE), records the
    // parameter as last notified and notifies dependents with REFMSG_CHANGE (also
    // when the value stays the same). An int written to a float-like parameter is
    // stored as a float; other type mismatches, unknown ids and indices out of range
    // are refused (FALSE, nothing notified).
    BOOL SetValue(ParamID id, TimeValue t, int v, int tabIndex = 0);
    BOOL SetValue(ParamID id, TimeValue t, float v, int tabIndex = 0);
    BOOL SetValue(ParamID id, TimeValue t, double v, int tabIndex = 0) {
        return SetValue(id, t, static_cast<float>(v), tabIndex);
    }
    BOOL SetValue(ParamID id, TimeValue t, INode* v, int tabIndex = 0);
    BOOL SetValue(ParamID id, TimeValue t, ReferenceTarget* v, int tabIndex = 0);
    BOOL SetValue(ParamID id, TimeValue t, Texmap* v, int tabIndex = 0);

    // Table size (0 for a single value or an unknown id).
    int Count(ParamID id) const;
    // Resizes a table that carries P_VARIABLE_SIZE (new entries at the default;
    // entries cut off release their references); refused for other tables, single
    // values and n < 0. Sends no notification. Answers the table's count after the
    // call. For P_OWNERS_REF tables only the count changes: the owner keeps its
    // references.
    int SetCount(ParamID id, int n);
    ParamID LastNotifyParamID() const { return lastNotify_; }
    int LastNotifyTabIndex() const { return lastNotifyIndex_; }

    // The maker whose references hold the P_OWNERS_REF parameters. A block made by
    // MakeAutoParamBlocks or CreateParameterBlock2 knows its owner; a clone or a
    // block read from a scene file is told it.
    void SetOwner(ReferenceMaker* owner) { owner_ = owner; }

    // A block of the same description holding the same values. Node entries keep
    // their nodes (a node cloned in the same operation is taken from the remap
    // directory); other reference entries are cloned through the remap directory.
    // The clone has no owner until it is told one. Null when memory runs out.
    ReferenceTarget* Clone(RemapDir& remap) override;

    // Scene-file chunks: one chunk holding, per parameter in declaration order, its
    // id, type and entry count, and the values of value parameters (references are
    // saved by the scene writer as the block's references). Load answers IO_ERROR
    // for a parameter the description does not declare with that type, a count
    // that differs from a fixed table's size, a NaN or a count the chunk cannot
    // hold; values outside the declared range are kept inside it as SetValue does.
    // Load sends no notification.
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;

    // References: one per node / reference-target slot (P_OWNERS_REF parameters
    // excluded), numbered in declaration order and table order. A change message from
    // a held target records its parameter as last notified and is passed on.
    int NumRefs() override;
    RefTargetHandle GetReference(int i) override;
    void SetReference(int i, RefTargetHandle t) override;
    RefResult NotifyRefChanged(const Interval& changeInt, RefTargetHandle hTarget, PartID& partID,
                               RefMessage message, BOOL propagate) override;
    SClass_ID SuperClassID() override { return PARAMETER_BLOCK2_CLASS_ID; }
    Class_ID ClassID() override { return Class_ID(0x82, 0); }

    // Raw storage access for the scene writer and tests.
    struct Slot {
        std::vector<float> f;
        std::vector<int> i;
        std::vector<ReferenceTarget*> r;
    };
    const Slot& RawSlot(int index) const { return slots_[index]; }

private:
    int refIndexOf(int paramIndex, int tabIndex) const;
    bool refSlotOf(int refIndex, int& paramIndex, int& tabIndex) const;
    // Declaration index of id when tabIndex is inside its storage, else -1.
    int locate(ParamID id, int tabIndex) const;
    ReferenceTarget* getRef(int paramIndex, int tabIndex);
    BOOL setRef(int paramIndex, int tabIndex, ReferenceTarget* t);
    void notifyChange(ParamID id, int tabIndex);

    ParamBlockDesc2* desc_;
    ReferenceMaker* owner_;
    std::vector<Slot> slots_;   // one per parameter, in declaration order
    ParamID lastNotify_ = -1;
    int lastNotifyIndex_ = -1;
};

// The user part of an automatic rollout. Construction and destruction are
// recorded (CallLog::RecordLifetime).
class ParamMap2UserDlgProc {
public:
    ParamMap2UserDlgProc();
    ParamMap2UserDlgProc(const ParamMap2UserDlgProc&) = delete;
    ParamMap2UserDlgProc& operator=(const ParamMap2UserDlgProc&) = delete;
    virtual ~ParamMap2UserDlgProc();
    virtual INT_PTR DlgProc(TimeValue t, class IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam,
                            LPARAM lParam) = 0;
    virtual void DeleteThis() = 0;
    virtual void SetThing(ReferenceTarget* m) {}
    virtual void Update(TimeValue t) {}
    virtual void SetParamBlock(IParamBlock2* pb) {}
};
