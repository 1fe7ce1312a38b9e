// Scene files: numbering the items, writing them, and reading them back with
// nothing made until the whole file has been checked.
#include "SceneStore.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <new>
#include <unordered_map>

#include "../base/ChunkData.h"
#include "../base/ChunkStream.h"
#include "../base/Crc32.h"
#include "../params/ParamBlock2.h"
#include "../scene/Scene.h"
#include "ClassDirectory.h"

namespace {

// Info and item chunks lie at the top level; the class, node, block, data and refs chunks are
// nested inside an item. The values are written into files, so changing one makes existing scene
// files unreadable.
constexpr USHORT kInfo = 0x0001;
constexpr USHORT kItem = 0x0010;
constexpr USHORT kClass = 0x0011;
constexpr USHORT kNode = 0x0012;
constexpr USHORT kBlock = 0x0013;
constexpr USHORT kData = 0x0014;
constexpr USHORT kRefs = 0x0015;

constexpr BYTE kMagic[4] = {'K', 'S', 'C', 'N'};
// Four magic bytes and three 32-bit numbers: version at offset 4, content length at 8, checksum at
// 12.
constexpr size_t kHeaderSize = 16;
// Single bits, combined in one flags word: a node that is both selected and hidden stores 3.
constexpr ULONG kNodeSelected = 1, kNodeHidden = 2;
// Names longer than this are refused on reading (a damaged length).
constexpr ULONG kMaxNameUnits = 1u << 16;

// Used for error texts only. The longest result, "0x" with eight digits and the terminator, takes
// 11 of the 16 characters.
std::string hex(ULONG v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(v));
    return text;
}

std::string className(ReferenceTarget* t) {
    MSTR s;
    t->GetClassName(s);
    return s.empty() ? "(unnamed class)" : MStrToUtf8(s);
}

bool isNodeClass(SClass_ID sc) {
    return sc == BASENODE_CLASS_ID;
}
bool isBlockClass(SClass_ID sc) {
    return sc == PARAMETER_BLOCK2_CLASS_ID;
}

// Stores the lowest byte first whatever the machine's byte order: 0x01020304 becomes 04 03 02 01.
void putU32(BYTE* p, ULONG v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<BYTE>(v >> (8 * i));
}
// The inverse of putU32. Each byte is widened to ULONG before its shift, because a plain BYTE
// would be promoted to signed int, and 0x80 or more shifted by 24 would reach the sign bit.
ULONG getU32(const BYTE* p) {
    return static_cast<ULONG>(p[0]) | (static_cast<ULONG>(p[1]) << 8) |
           (static_cast<ULONG>(p[2]) << 16) | (static_cast<ULONG>(p[3]) << 24);
}

// ---- writing ----

class Writer {
  public:
    Writer(Scene& scene, const ClassDirectory& classes, ISave* out, std::string& error)
        : scene_(scene), classes_(classes), out_(out), error_(error) {}

    // Numbers everything first and writes second, since an item's parent, owner and references are
    // stored as numbers and may name items that come later.
    bool Run() {
        // The root is left out because the receiving scene has its own. Its direct children are
        // stored with kNoItem as parent.
        ForEachNode(scene_.GetRootNode(), [&](INode* n) {
            if (n != scene_.GetRootNode()) add(n);
        });
        // From here on, an index below nodeCount_ means a node and any other index an object or
        // parameter block. Reader splits the items at the same number.
        nodeCount_ = items_.size();
        // The targets the items reach, breadth first; nodes outside the scene tree
        // are not items (a reference to one is saved as none).
        for (size_t i = 0; i < items_.size(); ++i) {
            // add() grows items_ during this loop, so it goes by index and asks for the size anew
            // on each pass. Example: nodes A and B share object O, which holds block P. They
            // become A=0, B=1, O=2, P=3; B's reference finds O already numbered and adds nothing.
            ReferenceTarget* maker = items_[i];
            for (int r = 0; r < maker->NumRefs(); ++r) {
                ReferenceTarget* t = maker->GetReference(r);
                if (t && !number_.count(t) && !dynamic_cast<INode*>(t)) add(t);
            }
        }
        ChunkDataWriter w(out_);
        // The counts must come before the items, because Reader needs nodeCount_ to tell what kind
        // each item has to be.
        w.Begin(kInfo);
        w.U32(static_cast<ULONG>(items_.size()));
        w.U32(static_cast<ULONG>(nodeCount_));
        w.End();
        bool ok = w.ok();
        for (size_t i = 0; ok && i < items_.size(); ++i)
            ok = item(static_cast<ULONG>(i));
        if (ok && !w.ok()) return fail("the stream refused a write");
        return ok;
    }

  private:
    // The number is the size before the push, which is the index the target then gets in items_.
    // Callers must not add a target twice, or its earlier entry would lose its number.
    void add(ReferenceTarget* t) {
        number_[t] = static_cast<ULONG>(items_.size());
        items_.push_back(t);
    }
    // Null and targets that are not items both give kNoItem, so callers need no check of their
    // own.
    ULONG numberOf(ReferenceTarget* t) const {
        auto it = t ? number_.find(t) : number_.end();
        return it == number_.end() ? kNoItem : it->second;
    }
    bool fail(const std::string& what) {
        error_ = what;
        return false;
    }

    // Writes one item chunk: class, then node or block details if it is one, then the object's own
    // data, then its references. An error return after the chunk is opened closes it first.
    bool item(ULONG i) {
        ReferenceTarget* t = items_[i];
        const std::string where = "item " + std::to_string(i) + " (" + className(t) + ")";
        // The static_cast relies on Run placing nodes, and nothing else, below nodeCount_.
        auto* node = i < nodeCount_ ? static_cast<INode*>(t) : nullptr;
        auto* block = node ? nullptr : dynamic_cast<IParamBlock2*>(t);
        // Nodes and blocks get fixed super classes instead of their own answer, since Reader
        // recognises these two kinds by exactly these values.
        const SClass_ID sc = node    ? BASENODE_CLASS_ID
                             : block ? PARAMETER_BLOCK2_CLASS_ID
                                     : t->SuperClassID();
        // Only plain objects are made through the class directory on loading. Nodes are made by
        // the scene and blocks from their owner's descriptor, so neither needs an entry. Checking
        // here makes the save fail rather than produce a file that cannot be read back with these
        // classes.
        if (!node && !block && !classes_.Find(sc, t->ClassID()))
            return fail(where + ": its class (super class " + hex(sc) + ", class id " +
                        hex(t->ClassID().PartA()) + " " + hex(t->ClassID().PartB()) +
                        ") cannot be made again by this host");
        ChunkDataWriter w(out_);
        out_->BeginChunk(kItem);
        w.Begin(kClass);
        w.U32(sc);
        w.U32(t->ClassID().PartA());
        w.U32(t->ClassID().PartB());
        w.End();
        if (node) {
            w.Begin(kNode);
            INode* parent = node->GetParentNode();
            // Both a child of the root and a node whose parent has no number store kNoItem.
            w.U32(parent == scene_.GetRootNode() ? kNoItem : numberOf(parent));
            const MSTR name = node->GetName();
            // The length counts MCHAR units, not bytes; Reader multiplies it by the unit size
            // again.
            w.U32(static_cast<ULONG>(name.size()));
            w.Bytes(name.data(), name.size() * sizeof(MCHAR));
            // The matrix is taken at time 0, whatever the current time of the host is.
            const Matrix3 tm = node->GetObjectTM(0);
            for (int r = 0; r < 4; ++r)
                w.Point(tm.GetRow(r));
            w.U32((node->Selected() ? kNodeSelected : 0) | (node->IsHidden() ? kNodeHidden : 0));
            w.U32(node->GetWireColor());
            w.End();
        }
        if (block) {
            // When the block's recorded owner is not an item, the first dependent that has a
            // number stands in for it. Reader needs an owner because the block's descriptor is
            // looked up in the owner's class.
            ULONG owner = numberOf(dynamic_cast<ReferenceTarget*>(block->GetOwner()));
            for (int d = 0; owner == kNoItem && d < block->DependentCount(); ++d)
                owner = numberOf(dynamic_cast<ReferenceTarget*>(block->Dependent(d)));
            if (owner == kNoItem) {
                out_->EndChunk();
                return fail(where + ": a parameter block without an owner in the scene");
            }
            w.Begin(kBlock);
            w.U32(owner);
            w.U32(block->ID());
            w.End();
        }
        // The object writes whatever it likes inside this chunk. The chunk is closed before the
        // result is examined, so the nesting stays balanced even when Save fails.
        out_->BeginChunk(kData);
        const IOResult saved = t->Save(out_);
        out_->EndChunk();
        w.Begin(kRefs);
        w.U32(static_cast<ULONG>(std::max(0, t->NumRefs())));
        // One entry per slot, empty ones included, so that position equals reference number. Slots
        // holding item 2, null and item 5 are written as 3, 2, kNoItem, 5.
        for (int r = 0; r < t->NumRefs(); ++r)
            w.U32(numberOf(t->GetReference(r)));
        w.End();
        out_->EndChunk();
        if (saved != IO_OK) return fail(where + ": its data could not be saved");
        if (!w.ok()) return fail(where + ": the stream refused a write");
        return true;
    }

    Scene& scene_;
    const ClassDirectory& classes_;
    ISave* out_;
    std::string& error_;
    // An item's position here is its number in the file; number_ is the reverse lookup. Only add()
    // changes either, which keeps them in step.
    std::vector<ReferenceTarget*> items_;
    std::unordered_map<ReferenceTarget*, ULONG> number_;
    size_t nodeCount_ = 0;
};

// ---- reading ----

struct ItemRecord {
    // One item as read, before anything is made from it. The has... flags serve twice: a chunk
    // arriving a second time is refused, and parseItem checks at the end that the right set
    // arrived.
    SClass_ID superClass = 0;
    Class_ID classID;
    bool hasClass = false;
    bool hasNode = false;
    ULONG parent = kNoItem;
    MSTR name;
    Matrix3 tm;
    ULONG flags = 0;
    COLORREF wire = 0;
    bool hasBlock = false;
    ULONG owner = kNoItem;
    ULONG blockId = 0;
    bool hasData = false;
    std::vector<BYTE> data;
    bool hasRefs = false;
    std::vector<ULONG> refs;
};

// Works in phases whose order matters: parse checks the layout, make creates objects and blocks,
// loadAll gives them their data, checkRefs tests the links, and commit adds nodes and sets
// references. Only commit touches scene_, so a failure in an earlier phase adds no nodes to it.
class Reader {
  public:
    Reader(Scene& scene, const ClassDirectory& classes, std::string& error)
        : scene_(scene), classes_(classes), error_(error) {}

    bool Run(const std::vector<BYTE>& content, std::vector<INode*>* nodesOut) {
        try {
            // The first phase to fail has set error_, and the || chain skips the rest. discard
            // also copes with a failure in parse, when made_ is still empty.
            if (!parse(content) || !make() || !loadAll() || !checkRefs()) {
                discard();
                return false;
            }
            commit(nodesOut);
            return true;
        } catch (const std::bad_alloc&) {
            discard();
            error_ = "not enough memory to read the scene";
            return false;
        }
    }

  private:
    bool fail(const std::string& what) {
        error_ = what;
        return false;
    }
    bool damaged(const std::string& what) { return fail("damaged: " + what); }
    static std::string itemText(size_t i) { return "item " + std::to_string(i); }

    bool parse(const std::vector<BYTE>& content) {
        ChunkLoadStream in(content);
        bool haveInfo = false;
        ULONG& itemCount = itemCount_;
        for (;;) {
            const IOResult open = in.OpenChunk();
            if (open == IO_END) break;
            if (open != IO_OK) return damaged("a chunk runs past the end of the content");
            const USHORT id = in.CurChunkID();
            if (id == kInfo) {
                ChunkDataReader r;
                // A count larger than the number of content bytes cannot be true, as each item
                // takes at least one byte. A second info chunk is refused too.
                if (haveInfo || !r.Fill(&in) || !r.U32(&itemCount) || !r.U32(&nodeCount_) ||
                    r.Left() != 0 || nodeCount_ > itemCount || itemCount > content.size())
                    return damaged("the scene's item counts");
                haveInfo = true;
            } else if (id == kItem) {
                // An item ahead of the info chunk also ends here, since parseItem depends on both
                // counts.
                if (!haveInfo || items_.size() >= itemCount)
                    return damaged("more items than the scene counts");
                items_.emplace_back();
                if (!parseItem(in, items_.back(), items_.size() - 1)) return false;
            }
            // A chunk with an unknown id passes both branches and is closed without being read, so
            // it does not stop the load.
            in.CloseChunk();
        }
        if (!haveInfo || items_.size() != itemCount)
            return damaged("fewer items than the scene counts");
        return true;
    }

    bool parseItem(ChunkLoadStream& in, ItemRecord& rec, size_t i) {
        const std::string where = itemText(i);
        for (;;) {
            const IOResult open = in.OpenChunk();
            if (open == IO_END) break;
            if (open != IO_OK) return damaged(where + ": a chunk runs past the end of the item");
            const USHORT id = in.CurChunkID();
            ChunkDataReader r;
            bool ok = true;
            if (id == kClass) {
                ULONG a = 0, b = 0;
                ok = !rec.hasClass && r.Fill(&in) && r.U32(&rec.superClass) && r.U32(&a) &&
                     r.U32(&b) && r.Left() == 0;
                rec.classID = Class_ID(a, b);
                rec.hasClass = true;
            } else if (id == kNode) {
                ULONG n = 0;
                // The length is tested against the limit and against the bytes left before the
                // name is resized, so a damaged length cannot cause a huge allocation.
                ok = !rec.hasNode && r.Fill(&in) && r.U32(&rec.parent) && r.U32(&n) &&
                     n <= kMaxNameUnits && n * sizeof(MCHAR) <= r.Left();
                if (ok) {
                    rec.name.resize(n);
                    ok = r.Bytes(rec.name.data(), n * sizeof(MCHAR));
                }
                for (int row = 0; ok && row < 4; ++row) {
                    Point3 p;
                    ok = r.Point(&p);
                    rec.tm.SetRow(row, p);
                }
                ok = ok && r.U32(&rec.flags) && r.U32(&rec.wire) && r.Left() == 0;
                rec.hasNode = true;
            } else if (id == kBlock) {
                ok = !rec.hasBlock && r.Fill(&in) && r.U32(&rec.owner) && r.U32(&rec.blockId) &&
                     r.Left() == 0;
                rec.hasBlock = true;
            } else if (id == kData) {
                ULONG n = 0;
                // The data is kept as raw bytes, because the object that understands it does not
                // exist until make has run.
                rec.data.resize(in.CurChunkLength());
                ok = !rec.hasData &&
                     in.Read(rec.data.data(), static_cast<ULONG>(rec.data.size()), &n) == IO_OK;
                rec.hasData = true;
            } else if (id == kRefs) {
                ULONG n = 0;
                // The count must account for exactly the rest of the chunk: 3 references need 12
                // bytes left. The vector is resized only after that holds.
                ok = !rec.hasRefs && r.Fill(&in) && r.U32(&n) &&
                     r.Left() == static_cast<size_t>(n) * 4;
                if (ok) rec.refs.resize(n);
                for (ULONG& ref : rec.refs)
                    ok = ok && r.U32(&ref);
                rec.hasRefs = true;
            }
            if (!ok) return damaged(where + ": chunk " + hex(id));
            in.CloseChunk();
        }
        const bool isNode = i < nodeCount_;
        // Position, super class and chunks must agree: a node chunk belongs to items below
        // nodeCount_ and a block chunk to parameter blocks, while class, data and refs are
        // required for every item.
        if (!rec.hasClass || !rec.hasData || !rec.hasRefs ||
            isNode != isNodeClass(rec.superClass) || rec.hasNode != isNode ||
            rec.hasBlock != isBlockClass(rec.superClass))
            return damaged(where + ": its parts do not match its kind");
        // commit creates nodes in ascending order and attaches each to a parent already made. Item
        // 3 may therefore name 0, 1, 2 or kNoItem, but not 3 or 4.
        if (isNode && rec.parent != kNoItem && rec.parent >= i)
            return damaged(where + ": a parent that does not come before it");
        if (rec.hasBlock && (rec.owner >= itemCount_ || rec.owner < nodeCount_))
            return damaged(where + ": a parameter block whose owner is not an object item");
        return true;
    }

    // Node slots in made_ stay null until commit. Objects are stored there as soon as they are
    // made, so that discard can find them if a later item fails.
    bool make() {
        made_.assign(items_.size(), nullptr);
        descOf_.assign(items_.size(), nullptr);
        // Objects first, then the parameter blocks of their classes.
        for (size_t i = nodeCount_; i < items_.size(); ++i) {
            const ItemRecord& rec = items_[i];
            if (rec.hasBlock) continue;
            ClassDesc2* cd = classes_.Find(rec.superClass, rec.classID);
            if (!cd)
                return fail(itemText(i) + ": its class (super class " + hex(rec.superClass) +
                            ", class id " + hex(rec.classID.PartA()) + " " +
                            hex(rec.classID.PartB()) + ") is not known to this host");
            auto* a = static_cast<Animatable*>(cd->Create(TRUE));
            auto* t = dynamic_cast<ReferenceTarget*>(a);
            // The new object must also report the class id that was asked for. A rejected one is
            // deleted here because it is not in made_ yet, where discard would look.
            if (!t || t->ClassID() != rec.classID) {
                if (a) a->DeleteThis();
                return fail(itemText(i) + ": class " + MStrToUtf8(cd->ClassName()) +
                            " could not make an object");
            }
            made_[i] = t;
            descOf_[i] = cd;
        }
        // A second pass, because a block's constructor needs its owner and the owner may have a
        // higher number than the block.
        for (size_t i = nodeCount_; i < items_.size(); ++i) {
            const ItemRecord& rec = items_[i];
            if (!rec.hasBlock) continue;
            // descOf_ is filled for plain objects only, so a null entry also rules out an owner
            // that is a node.
            if (rec.owner >= items_.size() || items_[rec.owner].hasBlock || !descOf_[rec.owner])
                return damaged(itemText(i) +
                               ": a parameter block whose owner is not an object item");
            // The id is range-checked before it is narrowed to BlockID. An id of 256 gives no
            // descriptor and fails below instead of being cast to something else.
            ParamBlockDesc2* desc =
                rec.blockId > 0xFF
                    ? nullptr
                    : descOf_[rec.owner]->GetParamBlockDescByID(static_cast<BlockID>(rec.blockId));
            if (!desc)
                return fail(itemText(i) + ": the owner's class has no parameter block " +
                            std::to_string(rec.blockId));
            made_[i] = new IParamBlock2(desc, made_[rec.owner]);
        }
        return true;
    }

    // The bytes are moved out of the records, so this can run only once per Reader.
    bool loadAll() {
        for (size_t i = nodeCount_; i < items_.size(); ++i) {
            // Each object reads from a stream holding just its own data chunk, so it cannot run on
            // into another item's bytes.
            ChunkLoadStream l(std::move(items_[i].data));
            if (made_[i]->Load(&l) != IO_OK)
                return fail(itemText(i) + " (" + className(made_[i]) + "): its data did not load");
        }
        return true;
    }

    // Every reference number must exist on its maker and every target must be an
    // item of a kind that reference can hold; then setting them cannot fail.
    bool checkRefs() {
        for (size_t i = 0; i < items_.size(); ++i) {
            const ItemRecord& rec = items_[i];
            // Nodes are not made yet and their made_ entries are null, which is why their
            // reference count is fixed here and their numbers are not remapped. Objects already
            // have their data when they are asked for NumRefs and RemapRefOnLoad.
            const bool isNode = i < nodeCount_;
            // A node's references: 0 its object, 1 its material (INode.h).
            const int numRefs = isNode ? 2 : made_[i]->NumRefs();
            for (size_t r = 0; r < rec.refs.size(); ++r) {
                const ULONG t = rec.refs[r];
                if (t == kNoItem) continue;
                const int at =
                    isNode ? static_cast<int>(r) : made_[i]->RemapRefOnLoad(static_cast<int>(r));
                // An item may not refer to itself, and a remapped number that is negative or past
                // the maker's last slot counts as damage.
                if (t >= items_.size() || t == i || at < 0 || at >= numRefs)
                    return damaged(itemText(i) + ": reference " + std::to_string(r));
                if (isNode && r == 0 && (t < nodeCount_ || !dynamic_cast<Object*>(made_[t])))
                    return damaged(itemText(i) + ": a node whose object is not an object item");
                if (isNode && r == 1 && (t < nodeCount_ || items_[t].hasBlock))
                    return damaged(itemText(i) + ": a node whose material is a node or a block");
            }
        }
        return true;
    }

    void discard() {
        // Nothing references anything yet: blocks, then objects, go one by one.
        for (size_t i = made_.size(); i-- > nodeCount_;)
            if (made_[i] && items_[i].hasBlock) made_[i]->DeleteThis();
        // Owners go after their blocks, since each block was constructed with a pointer to its
        // owner.
        for (size_t i = made_.size(); i-- > nodeCount_;)
            if (made_[i] && !items_[i].hasBlock) made_[i]->DeleteThis();
        made_.clear();
    }

    void commit(std::vector<INode*>* nodesOut) {
        for (size_t i = 0; i < nodeCount_; ++i) {
            const ItemRecord& rec = items_[i];
            // The node starts without an object. Its object and material arrive as references 0
            // and 1 in the second loop.
            INode* node = scene_.CreateObjectNode(nullptr, rec.name.c_str());
            node->SetObjectTM(rec.tm);
            node->SetSelected((rec.flags & kNodeSelected) != 0);
            node->Hide((rec.flags & kNodeHidden) != 0);
            node->SetWireColor(rec.wire);
            if (rec.parent != kNoItem) static_cast<INode*>(made_[rec.parent])->AttachChild(node);
            made_[i] = node;
            if (nodesOut) nodesOut->push_back(node);
        }
        // References are set only after all nodes exist, because an object may refer to a node and
        // any item to one with a higher number.
        for (size_t i = 0; i < items_.size(); ++i) {
            const std::vector<ULONG>& refs = items_[i].refs;
            for (size_t r = 0; r < refs.size(); ++r) {
                if (refs[r] == kNoItem) continue;
                // Must choose the slot exactly as checkRefs did, or the checks made there would
                // not cover the slot being set.
                const int at = i < nodeCount_ ? static_cast<int>(r)
                                              : made_[i]->RemapRefOnLoad(static_cast<int>(r));
                made_[i]->ReplaceReference(at, made_[refs[r]]);
            }
        }
        // Targets the file held but no item references are not kept.
        for (size_t i = nodeCount_; i < items_.size(); ++i)
            if (!made_[i]->HasDependents()) made_[i]->DeleteThis();
    }

    Scene& scene_;
    const ClassDirectory& classes_;
    std::string& error_;
    ULONG nodeCount_ = 0;
    ULONG itemCount_ = 0;
    std::vector<ItemRecord> items_;
    std::vector<ReferenceTarget*> made_;
    std::vector<ClassDesc2*> descOf_;
};

} // namespace

bool SaveScene(Scene& scene, const ClassDirectory& classes, ISave* out, std::string& error) {
    if (!out) {
        error = "no stream to write to";
        return false;
    }
    try {
        return Writer(scene, classes, out, error).Run();
    } catch (const std::bad_alloc&) {
        error = "not enough memory to write the scene";
        return false;
    }
}

bool SaveSceneFile(const std::filesystem::path& path, Scene& scene, const ClassDirectory& classes,
                   std::string& error) {
    const std::string file = path.string();
    std::vector<BYTE> header(kHeaderSize);
    ChunkSaveStream content;
    // The whole content is built in memory first, so a scene that cannot be saved leaves the disk
    // untouched.
    if (!SaveScene(scene, classes, &content, error)) {
        error = file + ": " + error;
        return false;
    }
    const std::vector<BYTE>& bytes = content.Data();
    std::copy(std::begin(kMagic), std::end(kMagic), header.begin());
    putU32(&header[4], kSceneFileVersion);
    putU32(&header[8], static_cast<ULONG>(bytes.size()));
    putU32(&header[12], Crc32(bytes.data(), bytes.size()));
    // The header has 32 bits for the length; a larger content is refused before any file is
    // created.
    if (bytes.size() > 0xFFFFFFFFull) {
        error = file + ": the scene is too large for a scene file";
        return false;
    }

    // The temporary file lies in the same folder as the target, so the rename stays within one
    // file system. The process id keeps two processes saving the same scene from sharing a
    // temporary file.
    std::filesystem::path tmp = path;
    tmp += ".tmp-" + std::to_string(::getpid());
    std::error_code ec;
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out.is_open()) {
            // Whatever holds the temporary name is not ours to remove.
            error = file + ": cannot create " + tmp.string();
            return false;
        }
        const bool written =
            out.write(reinterpret_cast<const char*>(header.data()), header.size()) &&
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size())) &&
            out.flush();
        out.close();
        // close() can still report a failed write, so the stream is tested again after it and not
        // only after the flush.
        if (!written || out.fail()) {
            std::filesystem::remove(tmp, ec);
            error = file + ": cannot write " + tmp.string();
            return false;
        }
    }
    // The rename puts the finished file in place of an existing one in one step. Until then the
    // earlier file at this path keeps its content.
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        error = file + ": cannot rename " + tmp.string() + " into place";
        return false;
    }
    return true;
}

bool LoadScene(const std::vector<BYTE>& content, Scene& scene, const ClassDirectory& classes,
               std::string& error, std::vector<INode*>* nodes) {
    return Reader(scene, classes, error).Run(content, nodes);
}

bool LoadSceneFile(const std::filesystem::path& path, Scene& scene, const ClassDirectory& classes,
                   std::string& error, std::vector<INode*>* nodes) {
    const std::string file = path.string();
    std::error_code ec;
    // Tested separately because opening a folder for reading can succeed on some systems. A path
    // that does not exist answers false here and is reported by the open below.
    if (std::filesystem::is_directory(path, ec)) {
        error = file + ": is a folder, not a scene file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = file + ": cannot read the file";
        return false;
    }
    std::vector<BYTE> header(kHeaderSize);
    in.read(reinterpret_cast<char*>(header.data()), kHeaderSize);
    // gcount catches files shorter than the header, which would otherwise be compared against
    // zero-filled bytes.
    if (static_cast<size_t>(in.gcount()) < kHeaderSize ||
        !std::equal(std::begin(kMagic), std::end(kMagic), header.begin())) {
        error = file + ": not a scene file (no KSCN header)";
        return false;
    }
    const ULONG version = getU32(&header[4]), length = getU32(&header[8]),
                crc = getU32(&header[12]);
    if (version != kSceneFileVersion) {
        error = file + ": scene file version " + std::to_string(version) +
                " is not supported (this host reads version " + std::to_string(kSceneFileVersion) +
                ")";
        return false;
    }
    const auto size = std::filesystem::file_size(path, ec);
    // The header was read in full, so size is at least 16 and the subtraction does not wrap. A
    // file of 116 bytes must announce exactly 100. This also ties the allocation below to the real
    // file size.
    if (ec || size - kHeaderSize != length) {
        error = file + ": truncated or extended: the header announces " + std::to_string(length) +
                " bytes of content, the file holds " + std::to_string(ec ? 0 : size - kHeaderSize);
        return false;
    }
    std::vector<BYTE> content;
    try {
        content.resize(length);
    } catch (const std::bad_alloc&) {
        error = file + ": not enough memory to read the scene";
        return false;
    }
    in.read(reinterpret_cast<char*>(content.data()), length);
    if (static_cast<ULONG>(in.gcount()) != length) {
        error = file + ": truncated while reading";
        return false;
    }
    // Checked before parsing, so accidental damage is reported as such and not as a puzzling error
    // about some item.
    if (Crc32(content.data(), content.size()) != crc) {
        error = file + ": damaged: the content does not match its checksum";
        return false;
    }
    // The parser's message gets the file name in front, as the other errors of this function have.
    if (!LoadScene(content, scene, classes, error, nodes)) {
        error = file + ": " + error;
        return false;
    }
    return true;
}
