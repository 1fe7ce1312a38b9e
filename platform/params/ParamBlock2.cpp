// Block descriptions read from the host's tag stream, and the blocks made from
// them: typed storage per parameter, ranges, tables, node references.
#include "ParamBlock2.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "../base/CallLog.h"
#include "../base/ChunkData.h"
#include "ClassDesc2.h"

namespace {

// These predicates decide which vector of a Slot holds a parameter: f for this group, i for the
// integer group, r for the reference group. A new type must join exactly one group, because the
// constructor, SetCount, Save and Load all branch on them.
bool isFloatType(int base) {
    return base == TYPE_FLOAT || base == TYPE_ANGLE || base == TYPE_PCNT_FRAC || base == TYPE_WORLD ||
           base == TYPE_COLOR_CHANNEL;
}
bool isIntType(int base) {
    return base == TYPE_INT || base == TYPE_BOOL || base == TYPE_TIMEVALUE || base == TYPE_RADIOBTN_INDEX;
}
bool isRefType(int base) {
    return base == TYPE_MTL || base == TYPE_TEXMAP || base == TYPE_INODE || base == TYPE_REFTARG;
}
// String parameters are accepted in a description, but the block's constructor gives them no
// entries and no GetValue or SetValue overload takes them.
bool isStringType(int base) { return base == TYPE_STRING || base == TYPE_FILENAME; }

// A sane bound on the number of parameters and options of one description: a
// stream without its final p_end would otherwise be read on forever.
constexpr int kMaxTags = 100000;

// Until SetTexmapRefCasts installs these, the Texmap overloads of GetValue and SetValue answer
// FALSE.
ReferenceTarget* (*g_texmapToRef)(Texmap*) = nullptr;
Texmap* (*g_refToTexmap)(ReferenceTarget*) = nullptr;

std::string hex(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", static_cast<unsigned>(v));
    return buf;
}

}  // namespace

void SetTexmapRefCasts(ReferenceTarget* (*toRef)(Texmap*), Texmap* (*fromRef)(ReferenceTarget*)) {
    g_texmapToRef = toRef;
    g_refToTexmap = fromRef;
}

// ---- ParamBlockDesc2 ----

ParamBlockDesc2::ParamBlockDesc2(BlockID id, const MCHAR* internalName, StringResID localName, ClassDesc2* cd,
                                 int flags, ...)
    : ID(id), int_name(internalName ? internalName : u""), local_name(localName), cd(cd),
      flags(static_cast<USHORT>(flags)) {
    // Inside this body flags and cd name the parameters, not the members. The last named parameter
    // has to stay an int: va_start is undefined on a type that default promotion changes, such as
    // USHORT.
    std::va_list ap;
    va_start(ap, flags);
    // The list goes by pointer so that read, readParam and readValue all advance the same one.
    read(&ap);
    va_end(ap);
    // Registration does not depend on how reading went. After a failure the description keeps the
    // parameters completed so far, and error_ holds the reason.
    if (cd) cd->AddParamBlockDesc(this);
    CallLog::RecordLifetime("ParamBlockDesc2", this, true);
}

ParamBlockDesc2::~ParamBlockDesc2() {
    CallLog::RecordLifetime("ParamBlockDesc2", this, false);
    // A descriptor that was destroyed first has already set cd to null, so nothing is called on it
    // here.
    if (cd) cd->RemoveParamBlockDesc(this);
}

ParamMap2UserDlgProc::ParamMap2UserDlgProc() { CallLog::RecordLifetime("ParamMap2UserDlgProc", this, true); }
ParamMap2UserDlgProc::~ParamMap2UserDlgProc() { CallLog::RecordLifetime("ParamMap2UserDlgProc", this, false); }

bool ParamBlockDesc2::fail(const std::string& what) {
    // Keeps the first message, the one nearest the cause. The constant false lets readers report
    // and stop in a single return statement.
    if (error_.empty()) error_ = what;
    return false;
}

// The arguments carry no type information, so the order here is a contract with each description:
// version, reference number, rollouts, then parameters up to p_end. An optional item is present
// exactly when its flag is set; one read too many or too few shifts everything after it.
void ParamBlockDesc2::read(std::va_list* ap) {
    if (flags & P_VERSION) version = va_arg(*ap, int);
    if (flags & P_AUTO_CONSTRUCT) refno = va_arg(*ap, int);
    if (flags & P_AUTO_UI) {
        // One rollout entry: [map id with several rollouts], dialog, title,
        // condition flags, rollup flags, user dialog procedure.
        auto readRollout = [&](bool withMapId) {
            ParamRollout r;
            if (withMapId) r.mapId = va_arg(*ap, int);
            r.dialogId = va_arg(*ap, int);
            r.titleId = va_arg(*ap, int);
            r.conditionFlags = va_arg(*ap, int);
            r.rollupFlags = va_arg(*ap, int);
            r.proc = va_arg(*ap, ParamMap2UserDlgProc*);
            rollouts.push_back(r);
        };
        // With P_MULTIMAP a count comes first and each entry starts with its map id; without it
        // there is exactly one entry, with neither.
        if (flags & P_MULTIMAP) {
            int count = va_arg(*ap, int);
            if (count < 0 || count > 1000) {
                fail("bad rollout count " + std::to_string(count));
                return;
            }
            for (int k = 0; k < count; ++k) readRollout(true);
        } else {
            readRollout(false);
        }
    }
    // Each round starts at a parameter id or at the closing p_end; readParam consumes the
    // parameter's own p_end.
    for (int n = 0; n < kMaxTags; ++n) {
        int id = va_arg(*ap, int);
        if (id == p_end) return;
        if (!readParam(ap, id)) return;
    }
    fail("no final p_end");
}

// Reads one value of the parameter's kind (p_default, p_range, p_ms_default).
bool ParamBlockDesc2::readValue(std::va_list* ap, const ParamDef& d, float& f, int& i) {
    // The argument's C type follows from d.type, so the type has to be read before any value tag.
    int base = BaseType(d.type);
    if (isFloatType(base)) {
        // A float passed through an ellipsis arrives as a double. The description must therefore
        // write 1.0f and not 1 for a float parameter, since an int argument cannot be read as a
        // double.
        f = static_cast<float>(va_arg(*ap, double));
    } else if (isIntType(base)) {
        i = va_arg(*ap, int);
    } else if (isRefType(base) || isStringType(base)) {
        (void)va_arg(*ap, void*);   // defaults of these kinds are not kept: entries start empty
    } else {
        return fail("unsupported value type " + hex(d.type) + " of parameter " + std::to_string(d.id));
    }
    return true;
}

bool ParamBlockDesc2::readParam(std::va_list* ap, int id) {
    // The parameter is built in a local and joins params at its p_end, so params never holds a
    // half-read one.
    ParamDef d;
    d.id = static_cast<ParamID>(id);
    const MCHAR* name = va_arg(*ap, const MCHAR*);
    d.internalName = name ? name : u"";
    d.type = va_arg(*ap, int);
    // The size argument exists for table types alone; reading it for a plain type would swallow
    // the flags.
    if (IsTabType(d.type)) {
        d.tableSize = va_arg(*ap, int);
        if (d.tableSize < 0) return fail("negative table size of parameter " + std::to_string(id));
    }
    d.flags = va_arg(*ap, int);
    d.displayName = va_arg(*ap, int);
    // Comparing the full int with d.id catches an id that the cast to ParamID changed. The lookup
    // sees only earlier parameters, as this one is not yet in params.
    if (id != d.id || GetParamDef(d.id)) return fail("duplicate or bad parameter id " + std::to_string(id));
    int base = BaseType(d.type);
    if (!isFloatType(base) && !isIntType(base) && !isRefType(base) && !isStringType(base))
        return fail("unsupported type " + hex(d.type) + " of parameter " + std::to_string(id));

    for (int n = 0; n < kMaxTags; ++n) {
        int tag = va_arg(*ap, int);
        if (tag == p_end) {
            // This can be tested only here, because p_refno may stand anywhere among the tags.
            if ((d.flags & P_OWNERS_REF) && d.refno < 0)
                return fail("P_OWNERS_REF without p_refno on parameter " + std::to_string(id));
            params.push_back(std::move(d));
            return true;
        }
        if (tag == p_default) {
            if (!readValue(ap, d, d.defFloat, d.defInt)) return false;
        } else if (tag == p_ms_default) {
            // The value is read into throwaway variables just to move past it; the block does not
            // use it.
            float f = 0.0f;
            int i = 0;
            if (!readValue(ap, d, f, i)) return false;
        } else if (tag == p_range) {
            // The ends are stored as given, in either order; inRange sorts them when a value is
            // set.
            if (!readValue(ap, d, d.rangeLowF, d.rangeLowI)) return false;
            if (!readValue(ap, d, d.rangeHighF, d.rangeHighI)) return false;
            // For reference and string types two pointers have been consumed, but there is nothing
            // to clamp.
            d.hasRange = isFloatType(base) || isIntType(base);
        } else if (tag == p_ui) {
            ParamUI& ui = d.ui;
            ui.present = true;
            // The same flag that puts map ids into the rollout entries puts one here.
            if (flags & P_MULTIMAP) ui.mapId = va_arg(*ap, int);
            ui.controlType = va_arg(*ap, int);
            switch (ui.controlType) {
            case TYPE_SPINNER:
                // A spinner takes four arguments: the edit type, two control ids and a scale,
                // which arrives as a double.
                ui.editType = va_arg(*ap, int);
                ui.ctrlIds.push_back(va_arg(*ap, int));
                ui.ctrlIds.push_back(va_arg(*ap, int));
                ui.scale = static_cast<float>(va_arg(*ap, double));
                break;
            case TYPE_PICKNODEBUTTON:
            case TYPE_SINGLECHEKBOX:
            case TYPE_COLORSWATCH:
            case TYPE_EDITBOX:
            case TYPE_CHECKBUTTON:
            case TYPE_TEXMAPBUTTON:
                ui.ctrlIds.push_back(va_arg(*ap, int));
                break;
            case TYPE_RADIO: {
                int count = va_arg(*ap, int);
                if (count < 0 || count > 1000) return fail("bad radio count on parameter " + std::to_string(id));
                for (int k = 0; k < count; ++k) ui.ctrlIds.push_back(va_arg(*ap, int));
                break;
            }
            default:
                // How many arguments an unknown control takes cannot be told, so reading cannot
                // resume after it. The same holds for an unknown tag below.
                return fail("unsupported control type " + std::to_string(ui.controlType) + " on parameter " +
                            std::to_string(id));
            }
        } else if (tag == p_refno) {
            d.refno = va_arg(*ap, int);
        } else if (tag == p_tooltip) {
            d.tooltip = va_arg(*ap, int);
        } else if (tag == p_prompt) {
            d.prompt = va_arg(*ap, int);
        } else {
            return fail("unknown tag " + hex(tag) + " on parameter " + std::to_string(id));
        }
    }
    return fail("no p_end after parameter " + std::to_string(id));
}

// The index also selects the parameter's entry in each block's slots_, which runs parallel to
// params. A missing id gives -1.
int ParamBlockDesc2::IDtoIndex(ParamID id) const {
    for (size_t k = 0; k < params.size(); ++k)
        if (params[k].id == id) return static_cast<int>(k);
    return -1;
}

const ParamDef* ParamBlockDesc2::GetParamDef(ParamID id) const {
    int k = IDtoIndex(id);
    // The pointer refers into the params vector, so adding a parameter may invalidate it.
    return k < 0 ? nullptr : &params[k];
}

const ParamDef* ParamBlockDesc2::FindByName(const MCHAR* name) const {
    if (!name) return nullptr;
    for (const ParamDef& d : params)
        if (d.internalName == name) return &d;
    return nullptr;
}

void ParamBlockDesc2::SetUserDlgProc(MapID mapId, ParamMap2UserDlgProc* proc) {
    for (ParamRollout& r : rollouts)
        if (r.mapId == mapId) r.proc = proc;
}

ParamMap2UserDlgProc* ParamBlockDesc2::GetUserDlgProc(MapID mapId) const {
    for (const ParamRollout& r : rollouts)
        if (r.mapId == mapId) return r.proc;
    return nullptr;
}

void ParamBlockDesc2::InvalidateUI() {
    if (RolloutService* s = GetRolloutService()) s->InvalidateUI(this);
    else CallLog::Record("InvalidateUI", MStrToUtf8(int_name));
}

// ---- IParamBlock2 ----

IParamBlock2* CreateParameterBlock2(ParamBlockDesc2* desc, ReferenceMaker* owner) {
    if (!desc) return nullptr;
    auto* pb = new IParamBlock2(desc, owner);
    // A description with a negative refno is not hooked anywhere; the block is then simply
    // returned to the caller.
    if (owner && desc->refno >= 0 && owner->ReplaceReference(desc->refno, pb) != REF_SUCCEED) {
        // The owner has no such reference: nobody would own the block.
        pb->DeleteThis();
        return nullptr;
    }
    return pb;
}

IParamBlock2::IParamBlock2(ParamBlockDesc2* desc, ReferenceMaker* owner) : desc_(desc), owner_(owner) {
    slots_.resize(desc_->params.size());
    for (size_t k = 0; k < slots_.size(); ++k) {
        const ParamDef& d = desc_->params[k];
        // A plain parameter is stored as a table of one entry, so the same indexing serves both. A
        // float table of size 3 with default 0.5 starts as 0.5, 0.5, 0.5.
        size_t n = IsTabType(d.type) ? static_cast<size_t>(d.tableSize) : 1;
        int base = BaseType(d.type);
        if (isFloatType(base)) slots_[k].f.assign(n, d.defFloat);
        else if (isIntType(base)) slots_[k].i.assign(n, d.defInt);
        else if (isRefType(base)) slots_[k].r.assign(n, nullptr);
    }
}

// Held references are released by the reference system (~ReferenceMaker).
IParamBlock2::~IParamBlock2() = default;

// Turns an id and table index into a parameter index, or -1 when no such entry exists. The getters
// and setters rely on it before they index a slot.
int IParamBlock2::locate(ParamID id, int tabIndex) const {
    int k = desc_->IDtoIndex(id);
    if (k < 0 || tabIndex < 0) return -1;
    const Slot& s = slots_[k];
    // At most one of the three vectors is in use, so the largest size is the entry count. For a
    // table of 3, index 2 passes and index 3 gives -1.
    size_t n = std::max({s.f.size(), s.i.size(), s.r.size()});
    return static_cast<size_t>(tabIndex) < n ? k : -1;
}

// With P_OWNERS_REF the target lives among the owner's references. The slot then holds only nulls,
// which serve as an entry count, and takes no reference number of the block.
static bool heldByBlock(const ParamDef& d) { return isRefType(BaseType(d.type)) && !(d.flags & P_OWNERS_REF); }

// Reference numbers run through the held parameters in order, skipping the rest. For a texmap, a
// float, a node table of 3 and a material, the texmap is 0, the nodes are 1 to 3 and the material
// is 4; so refIndexOf(2, 1) is 1 + 1 = 2.
int IParamBlock2::refIndexOf(int paramIndex, int tabIndex) const {
    int base = 0;
    for (int k = 0; k < paramIndex; ++k)
        if (heldByBlock(desc_->params[k])) base += static_cast<int>(slots_[k].r.size());
    return base + tabIndex;
}

// The inverse of refIndexOf. In the same example, number 2 passes the texmap (base becomes 1),
// skips the float and falls within 1 + 3, giving parameter 2, table index 1. The outputs are
// untouched when it returns false.
bool IParamBlock2::refSlotOf(int refIndex, int& paramIndex, int& tabIndex) const {
    if (refIndex < 0) return false;
    int base = 0;
    for (size_t k = 0; k < slots_.size(); ++k) {
        if (!heldByBlock(desc_->params[k])) continue;
        int n = static_cast<int>(slots_[k].r.size());
        if (refIndex < base + n) {
            paramIndex = static_cast<int>(k);
            tabIndex = refIndex - base;
            return true;
        }
        base += n;
    }
    return false;
}

ReferenceTarget* IParamBlock2::getRef(int paramIndex, int tabIndex) {
    const ParamDef& d = desc_->params[paramIndex];
    // These numbers are the owner's own: refno is the first entry and table entries follow it.
    // Without an owner, as in a fresh clone, the entry reads as null.
    if (d.flags & P_OWNERS_REF) return owner_ ? owner_->GetReference(d.refno + tabIndex) : nullptr;
    return slots_[paramIndex].r[tabIndex];
}

BOOL IParamBlock2::setRef(int paramIndex, int tabIndex, ReferenceTarget* t) {
    const ParamDef& d = desc_->params[paramIndex];
    if (d.flags & P_OWNERS_REF) {
        if (!owner_) return FALSE;
        if (owner_->ReplaceReference(d.refno + tabIndex, t) != REF_SUCCEED) return FALSE;
    } else if (ReplaceReference(refIndexOf(paramIndex, tabIndex), t) != REF_SUCCEED) {
        return FALSE;
    }
    // Dependents hear of the change only once the new target is in place.
    notifyChange(d.id, tabIndex);
    return TRUE;
}

void IParamBlock2::notifyChange(ParamID id, int tabIndex) {
    // Recorded before the message goes out, so a dependent that asks during it already learns
    // which entry changed.
    lastNotify_ = id;
    lastNotifyIndex_ = tabIndex;
    NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
}

BOOL IParamBlock2::GetValue(ParamID id, TimeValue t, int& v, Interval& valid, int tabIndex) {
    int k = locate(id, tabIndex);
    if (k < 0 || !isIntType(BaseType(desc_->params[k].type))) return FALSE;
    // Stored values do not vary with time, so t plays no part. On FALSE neither v nor valid has
    // been touched.
    v = slots_[k].i[tabIndex];
    valid &= FOREVER;
    return TRUE;
}

BOOL IParamBlock2::GetValue(ParamID id, TimeValue t, float& v, Interval& valid, int tabIndex) {
    int k = locate(id, tabIndex);
    if (k < 0 || !isFloatType(BaseType(desc_->params[k].type))) return FALSE;
    v = slots_[k].f[tabIndex];
    valid &= FOREVER;
    return TRUE;
}

BOOL IParamBlock2::GetValue(ParamID id, TimeValue t, INode*& v, Interval& valid, int tabIndex) {
    int k = locate(id, tabIndex);
    if (k < 0 || BaseType(desc_->params[k].type) != TYPE_INODE) return FALSE;
    // An entry that is empty or whose target is not a node yields null, and the call still answers
    // TRUE.
    v = dynamic_cast<INode*>(getRef(k, tabIndex));
    valid &= FOREVER;
    return TRUE;
}

BOOL IParamBlock2::GetValue(ParamID id, TimeValue t, ReferenceTarget*& v, Interval& valid, int tabIndex) {
    int k = locate(id, tabIndex);
    if (k < 0 || !isRefType(BaseType(desc_->params[k].type))) return FALSE;
    v = getRef(k, tabIndex);
    valid &= FOREVER;
    return TRUE;
}

BOOL IParamBlock2::GetValue(ParamID id, TimeValue t, Texmap*& v, Interval& valid, int tabIndex) {
    int k = locate(id, tabIndex);
    if (k < 0 || BaseType(desc_->params[k].type) != TYPE_TEXMAP || !g_refToTexmap) return FALSE;
    ReferenceTarget* r = getRef(k, tabIndex);
    v = r ? g_refToTexmap(r) : nullptr;
    valid &= FOREVER;
    return TRUE;
}

// The typed getters: GetValue's answer, or T's zero where it has none.
template <class T>
static T valueOrZero(IParamBlock2& pb, ParamID id, TimeValue t, int tabIndex) {
    // T selects the GetValue overload. As its answer is dropped, a missing id and a stored zero
    // look alike; a caller that must tell them apart needs GetValue itself.
    T v{};
    Interval iv = FOREVER;
    pb.GetValue(id, t, v, iv, tabIndex);
    return v;
}

int IParamBlock2::GetInt(ParamID id, TimeValue t, int tabIndex) {
    return valueOrZero<int>(*this, id, t, tabIndex);
}

float IParamBlock2::GetFloat(ParamID id, TimeValue t, int tabIndex) {
    return valueOrZero<float>(*this, id, t, tabIndex);
}

INode* IParamBlock2::GetINode(ParamID id, TimeValue t, int tabIndex) {
    return valueOrZero<INode*>(*this, id, t, tabIndex);
}

ReferenceTarget* IParamBlock2::GetReferenceTarget(ParamID id, TimeValue t, int tabIndex) {
    return valueOrZero<ReferenceTarget*>(*this, id, t, tabIndex);
}

Texmap* IParamBlock2::GetTexmap(ParamID id, TimeValue t, int tabIndex) {
    return valueOrZero<Texmap*>(*this, id, t, tabIndex);
}

// A value kept inside the parameter's declared range.
static int inRange(const ParamDef& d, int v) {
    // The ends are sorted because std::clamp requires low not above high. A range declared as 10,
    // 0 turns 12 into 10 and -3 into 0.
    return d.hasRange ? std::clamp(v, std::min(d.rangeLowI, d.rangeHighI), std::max(d.rangeLowI, d.rangeHighI)) : v;
}
static float inRange(const ParamDef& d, float v) {
    if (!d.hasRange) return v;
    float lo = std::min(d.rangeLowF, d.rangeHighF), hi = std::max(d.rangeLowF, d.rangeHighF);
    // A NaN fails both comparisons and would pass through unchanged, which is why SetValue and
    // Load refuse it beforehand.
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    return v;
}

BOOL IParamBlock2::SetValue(ParamID id, TimeValue t, int v, int tabIndex) {
    int k = locate(id, tabIndex);
    if (k < 0) return FALSE;
    const ParamDef& d = desc_->params[k];
    int base = BaseType(d.type);
    // An int is accepted for a float parameter, and the float overload does the clamping and
    // notifying. The reverse is refused: a float for an int parameter answers FALSE.
    if (isFloatType(base)) return SetValue(id, t, static_cast<float>(v), tabIndex);
    if (!isIntType(base)) return FALSE;
    // A value out of range is clamped silently; the call still answers TRUE.
    slots_[k].i[tabIndex] = inRange(d, v);
    notifyChange(id, tabIndex);
    return TRUE;
}

BOOL IParamBlock2::SetValue(ParamID id, TimeValue t, float v, int tabIndex) {
    int k = locate(id, tabIndex);
    if (k < 0 || std::isnan(v)) return FALSE;
    const ParamDef& d = desc_->params[k];
    if (!isFloatType(BaseType(d.type))) return FALSE;
    slots_[k].f[tabIndex] = inRange(d, v);
    notifyChange(id, tabIndex);
    return TRUE;
}

BOOL IParamBlock2::SetValue(ParamID id, TimeValue t, INode* v, int tabIndex) {
    int k = locate(id, tabIndex);
    if (k < 0 || BaseType(desc_->params[k].type) != TYPE_INODE) return FALSE;
    return setRef(k, tabIndex, v);
}

BOOL IParamBlock2::SetValue(ParamID id, TimeValue t, ReferenceTarget* v, int tabIndex) {
    int k = locate(id, tabIndex);
    if (k < 0) return FALSE;
    int base = BaseType(desc_->params[k].type);
    if (!isRefType(base)) return FALSE;
    // Keeps other kinds of target out of node entries, which the INode getter would report as
    // null. A null v is allowed and clears the entry.
    if (base == TYPE_INODE && v && !dynamic_cast<INode*>(v)) return FALSE;
    return setRef(k, tabIndex, v);
}

BOOL IParamBlock2::SetValue(ParamID id, TimeValue t, Texmap* v, int tabIndex) {
    int k = locate(id, tabIndex);
    if (k < 0 || BaseType(desc_->params[k].type) != TYPE_TEXMAP || !g_texmapToRef) return FALSE;
    return setRef(k, tabIndex, v ? g_texmapToRef(v) : nullptr);
}

int IParamBlock2::Count(ParamID id) const {
    int k = desc_->IDtoIndex(id);
    // A plain parameter answers 0, although it has one entry inside.
    if (k < 0 || !IsTabType(desc_->params[k].type)) return 0;
    const Slot& s = slots_[k];
    return static_cast<int>(std::max({s.f.size(), s.i.size(), s.r.size()}));
}

int IParamBlock2::SetCount(ParamID id, int n) {
    int k = desc_->IDtoIndex(id);
    if (k < 0) return 0;
    const ParamDef& d = desc_->params[k];
    // A refused request changes nothing and answers the present count, so the caller compares the
    // result with n.
    if (!IsTabType(d.type) || !(d.flags & P_VARIABLE_SIZE) || n < 0) return Count(id);
    Slot& s = slots_[k];
    size_t size = static_cast<size_t>(n);
    int base = BaseType(d.type);
    // Entries below the new size keep their values; added ones get the default.
    if (isFloatType(base)) s.f.resize(size, d.defFloat);
    else if (isIntType(base)) s.i.resize(size, d.defInt);
    else if (!heldByBlock(d)) s.r.resize(size, nullptr);
    else if (size != s.r.size()) {
        // Reference numbers of this and every later reference parameter move: unhook
        // them all (keeping the targets alive), resize, then hook them again.
        int first = refIndexOf(k, 0);
        std::vector<ReferenceTarget*> old;
        for (int r = first; r < NumRefs(); ++r) old.push_back(GetReference(r));
        for (int r = first; r < first + static_cast<int>(old.size()); ++r) ReplaceReference(r, nullptr, FALSE);
        size_t keep = std::min(size, s.r.size());
        // Unhooking nulls the entries but does not shrink s.r, so its size still marks the end of
        // this table within old. The assign below must therefore come after these lines.
        std::vector<ReferenceTarget*> cut(old.begin() + keep, old.begin() + s.r.size());
        old.erase(old.begin() + keep, old.begin() + s.r.size());
        // When the table grows, nulls go in before the later parameters' targets, so those move up
        // by as many places.
        old.insert(old.begin() + keep, size - keep, nullptr);
        s.r.assign(size, nullptr);
        // From the assign on, refSlotOf counts with the new size, so these numbers reach the moved
        // entries.
        for (size_t r = 0; r < old.size(); ++r)
            if (old[r]) ReplaceReference(first + static_cast<int>(r), old[r]);
        for (size_t c = 0; c < cut.size(); ++c) {
            // A target that stood in the table twice is handled once; the first pass may delete
            // it, and a second would then touch a destroyed object.
            if (!cut[c] || std::find(cut.begin(), cut.begin() + c, cut[c]) != cut.begin() + c) continue;
            // A target that is still referenced, perhaps by a kept entry of this very table, stays
            // alive.
            if (!cut[c]->HasDependents()) cut[c]->MaybeAutoDelete();
        }
    }
    return Count(id);
}

// An index one past the last parameter makes the sum cover all held references.
int IParamBlock2::NumRefs() { return refIndexOf(static_cast<int>(slots_.size()), 0); }

RefTargetHandle IParamBlock2::GetReference(int i) {
    int k = 0, tab = 0;
    return refSlotOf(i, k, tab) ? slots_[k].r[tab] : nullptr;
}

void IParamBlock2::SetReference(int i, RefTargetHandle t) {
    int k = 0, tab = 0;
    // Only stores the pointer; a number beyond NumRefs is ignored.
    if (refSlotOf(i, k, tab)) slots_[k].r[tab] = t;
}

RefResult IParamBlock2::NotifyRefChanged(const Interval& changeInt, RefTargetHandle hTarget, PartID& partID,
                                         RefMessage message, BOOL propagate) {
    if (message == REFMSG_CHANGE) {
        for (size_t k = 0; k < slots_.size(); ++k) {
            // The first parameter that holds the target is recorded, even if a later one holds it
            // too.
            auto it = std::find(slots_[k].r.begin(), slots_[k].r.end(), hTarget);
            if (it != slots_[k].r.end()) {
                lastNotify_ = desc_->params[k].id;
                lastNotifyIndex_ = static_cast<int>(it - slots_[k].r.begin());
                break;
            }
        }
    }
    return REF_SUCCEED;
}

// ---- clone, scene-file chunks ----

ReferenceTarget* IParamBlock2::Clone(RemapDir& remap) {
    // Declared outside the try so the handler can free a partly filled clone. If the constructor
    // itself threw, c is still null and delete does nothing.
    IParamBlock2* c = nullptr;
    try {
        c = new IParamBlock2(desc_, nullptr);
        for (size_t k = 0; k < slots_.size(); ++k) {
            c->slots_[k].f = slots_[k].f;
            c->slots_[k].i = slots_[k].i;
        }
    } catch (const std::bad_alloc&) {
        delete c;
        return nullptr;
    }
    for (int r = 0; r < NumRefs(); ++r) {
        ReferenceTarget* t = GetReference(r);
        if (!t) continue;
        ReferenceTarget* to = remap.FindMapping(t);
        // A target already cloned under this remap is reused, so parameters that share a map share
        // its copy. An unmapped node is kept as it is and not duplicated; other targets are
        // cloned.
        if (!to) to = dynamic_cast<INode*>(t) ? t : remap.CloneRef(t);
        c->ReplaceReference(r, to);
    }
    BaseClone(this, c, remap);
    return c;
}

namespace {
constexpr USHORT kChunkBlockValues = 0x0300;
// A sane bound on the entries of a variable table read back from a file.
constexpr ULONG kMaxLoadedEntries = 1u << 20;
}  // namespace

IOResult IParamBlock2::Save(ISave* isave) {
    if (!isave) return IO_ERROR;
    ChunkDataWriter w(isave);
    w.Begin(kChunkBlockValues);
    w.U32(static_cast<ULONG>(slots_.size()));
    for (size_t k = 0; k < slots_.size(); ++k) {
        const ParamDef& d = desc_->params[k];
        const Slot& sl = slots_[k];
        const int base = BaseType(d.type);
        // Each record starts with id, type and entry count, four bytes each. Load's division by 12
        // depends on this, so a change to the record must be made in both.
        w.I32(d.id);
        w.I32(d.type);
        if (isFloatType(base)) {
            w.U32(static_cast<ULONG>(sl.f.size()));
            for (float f : sl.f) w.F32(f);
        } else if (isIntType(base)) {
            w.U32(static_cast<ULONG>(sl.i.size()));
            for (int i : sl.i) w.I32(i);
        } else {
            // Only the count is written; the targets themselves do not go into this chunk.
            w.U32(static_cast<ULONG>(sl.r.size()));
        }
    }
    w.End();
    return w.ok() ? IO_OK : IO_ERROR;
}

IOResult IParamBlock2::Load(ILoad* iload) {
    // Values are read into a copy and put in place only once all of them agree.
    std::vector<Slot> loaded = slots_;
    const IOResult result = ReadSingleChunk(iload, kChunkBlockValues, [&](ChunkDataReader& r) {
        ULONG count = 0;
        // A record takes at least 12 bytes, so with 30 bytes left a count of 3 is refused.
        // Parameters the chunk does not mention keep their present values, as loaded began as a
        // copy.
        if (!r.U32(&count) || count > r.Left() / 12) return false;
        for (ULONG p = 0; p < count; ++p) {
            LONG id = 0, type = 0;
            ULONG n = 0;
            // The fixed bound matters for reference tables: their entries take no bytes here, so
            // the chunk's length cannot limit n.
            if (!r.I32(&id) || !r.I32(&type) || !r.U32(&n) || n > kMaxLoadedEntries) return false;
            const int k = desc_->IDtoIndex(static_cast<ParamID>(id));
            // The id is compared at full width because the cast to ParamID may have cut it to that
            // of another parameter. The type must match exactly too.
            if (k < 0 || desc_->params[k].id != id || desc_->params[k].type != type) return false;
            const ParamDef& d = desc_->params[k];
            Slot& sl = loaded[k];
            const int base = BaseType(d.type);
            const size_t have = std::max({sl.f.size(), sl.i.size(), sl.r.size()});
            // Only a variable table may come back with a different size from the one the block has
            // now.
            if (n != have && !(IsTabType(d.type) && (d.flags & P_VARIABLE_SIZE))) return false;
            if (isFloatType(base)) {
                // Checked before assign, so a false count cannot cause a large allocation.
                if (n > r.Left() / 4) return false;
                sl.f.assign(n, d.defFloat);
                for (float& f : sl.f) {
                    if (!r.F32(&f) || std::isnan(f)) return false;
                    // A stored value outside the declared range is clamped as in SetValue; it does
                    // not fail the load.
                    f = inRange(d, f);
                }
            } else if (isIntType(base)) {
                if (n > r.Left() / 4) return false;
                sl.i.assign(n, d.defInt);
                for (int& i : sl.i) {
                    LONG v = 0;
                    if (!r.I32(&v)) return false;
                    i = inRange(d, static_cast<int>(v));
                }
            } else if (n != sl.r.size()) {
                // A variable reference table of a block that holds none of its
                // references yet (as when a scene file is read): the references come
                // back through the scene reader, so only the count changes.
                if (!std::all_of(sl.r.begin(), sl.r.end(), [](ReferenceTarget* t) { return !t; })) return false;
                sl.r.assign(n, nullptr);
            }
        }
        return r.Left() == 0;
    });
    if (result != IO_OK) return result;
    // References held by the block were copied into loaded and so survive the swap. No change
    // message is sent from here.
    slots_.swap(loaded);
    return IO_OK;
}
