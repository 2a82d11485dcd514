// Writes the seeds of the scene target, each behind its mode byte: a tree of
// every core and scene-graph class made in code and saved by the engine (plain,
// to be compressed, and compressed), chains of 1,000 and 1,001 nested nodes,
// and 100,000 nested nodes in both record orders, written record by record
// (saving them through the engine would itself recurse that deep) and
// compressed.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/NiAlphaProperty.h"
#include "engine/core/NiCoreClasses.h"
#include "engine/core/NiDitherProperty.h"
#include "engine/core/NiExtraData.h"
#include "engine/core/NiFogProperty.h"
#include "engine/core/NiMaterialProperty.h"
#include "engine/core/NiNode.h"
#include "engine/core/NiRendererSpecificProperty.h"
#include "engine/core/NiSceneGraphClasses.h"
#include "engine/core/NiShadeProperty.h"
#include "engine/core/NiSpecularProperty.h"
#include "engine/core/NiStencilProperty.h"
#include "engine/core/NiStringExtraData.h"
#include "engine/core/NiVertWeightsExtraData.h"
#include "engine/core/NiVertexColorProperty.h"
#include "engine/core/NiWireframeProperty.h"
#include "engine/core/NiZBufferProperty.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string g_folder;

// Puts the mode byte in front, where the scene target takes it off again. A failed open leaves the
// stream in a failed state through the later writes, so the single check at the end catches it
// too.
bool WriteSeed(const std::string& name, uint8_t mode, const Bytes& bytes)
{
    std::ofstream out(g_folder + "/" + name, std::ios::binary | std::ios::trunc);
    out.put(char(mode));
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", name.c_str());
    }
    return bool(out);
}

// Saves one root through the engine into memory and copies the bytes out, as the stream's buffer
// is freed on return. An empty result means the save failed, which main checks for.
Bytes Save(NiObject* root)
{
    NiStream stream;
    stream.AddRoot(root);
    std::unique_ptr<uint8_t[]> buffer;
    uint32_t size = 0;
    if (!stream.WriteToMemory(buffer, size)) {
        return {};
    }
    return Bytes(buffer.get(), buffer.get() + size);
}

// The size passed to compress2 works both ways: it goes in as the capacity, the worst case from
// compressBound, and comes back as the length really used, to which the result is cut.
Bytes Compress(const Bytes& bytes)
{
    uLongf size = compressBound(uLong(bytes.size()));
    Bytes packed(size);
    if (compress2(packed.data(), &size, bytes.data(), uLong(bytes.size()), Z_BEST_COMPRESSION) != Z_OK) {
        return {};
    }
    packed.resize(size);
    return packed;
}

// Builds a small tree that varies the links as well as the classes: a child index left unset, a
// property held by two nodes, and a chain of extra data. The properties are spread over root and
// branch.
NiRefPtr<NiNode> EveryClassTree()
{
    NiRefPtr<NiNode> root = new NiNode;
    root->AssignName("Scene Root");
    root->SetLocalTranslate(NiVec3(1, 2, 3));
    root->SetLocalScale(1.5f);
    auto* alpha = new NiAlphaProperty;
    alpha->SetAlphaBlending(true);
    auto* fog = new NiFogProperty;
    fog->SetFog(true);
    auto* stencil = new NiStencilProperty;
    stencil->SetStencilOn(true);
    auto* zbuffer = new NiZBufferProperty;
    zbuffer->SetZBufferTest(true);
    for (NiProperty* p : std::initializer_list<NiProperty*>{alpha, new NiDitherProperty, fog, new NiMaterialProperty,
                                                           new NiRendererSpecificProperty, new NiShadeProperty}) {
        root->AddProperty(p);
    }
    NiNode* branch = new NiNode;
    branch->AssignName("branch");
    for (NiProperty* p : std::initializer_list<NiProperty*>{new NiSpecularProperty, stencil,
                                                           new NiVertexColorProperty, new NiWireframeProperty,
                                                           zbuffer}) {
        branch->AddProperty(p);
    }
    NiNode* leaf = new NiNode;
    leaf->AssignName("leaf");
    leaf->AddProperty(zbuffer);  // shared: saved once
    root->PutChildAt(0, branch);
    // Index 1 is skipped, so the root's child list has a gap between the branch and this plain
    // node. The leaf goes in at index 1 of the branch for the same reason, leaving index 0 unset.
    root->PutChildAt(2, new NiNode);
    branch->PutChildAt(1, leaf);

    auto* text = new NiStringExtraData("a text");
    auto* weights = new NiVertWeightsExtraData;
    const float w[3] = {0.25f, 0.5f, 0.25f};
    weights->SetWeights(3, w);
    auto* block = new NiExtraData;
    const uint8_t data[4] = {1, 2, 3, 4};
    block->SetData(sizeof data, data);
    // The three blocks form a list, text to weights to block, and only its head is given to the
    // root.
    text->SetNext(weights);
    weights->SetNext(block);
    root->ReplaceExtraData(text);
    return root;
}

// The depth counts the root, so the loop adds depth - 1 children: 1000 gives the root and 999
// below it. A depth of 0 or 1 gives the root alone. Building from the top down needs no recursion.
NiRefPtr<NiNode> NestedChain(uint32_t depth)
{
    NiRefPtr<NiNode> root = new NiNode;
    NiNode* at = root.Get();
    for (uint32_t level = 1; level < depth; ++level) {
        NiNode* child = new NiNode;
        at->AddChild(child);
        at = child;
    }
    return root;
}

// The scene file bytes, as the stream writes them.
class NifWriter {
public:
    // Numbers go out low byte first, whatever the machine's own order: 0x000C becomes 0C 00. U32
    // sends its low half first through here, so 0x00010002 becomes 02 00 01 00.
    void U16(uint16_t v) { U8(uint8_t(v)), U8(uint8_t(v >> 8)); }
    void U32(uint32_t v) { U16(uint16_t(v)), U16(uint16_t(v >> 16)); }
    void F32(float f)
    {
        uint32_t u;
        // Copies the float's bit pattern rather than converting its value: 1.0f is 0x3F800000 and
        // is written as 00 00 80 3F.
        std::memcpy(&u, &f, 4);
        U32(u);
    }
    void Str(const char* text)
    {
        // The length comes first and no terminating zero follows: "NiNode" is 06 00 00 00 and then
        // six letters. An empty string is four zero bytes.
        U32(uint32_t(std::strlen(text)));
        bytes.insert(bytes.end(), text, text + std::strlen(text));
    }
    // The count must equal the number of Node calls that follow, which NestedRecords ensures by
    // using depth for both.
    void Header(uint32_t count)
    {
        const char* line = NiStream::HeaderLine();
        bytes.insert(bytes.end(), line, line + std::strlen(line));
        U8('\n');
        U32(NiStream::CurrentVersion());
        U32(count);
    }
    // A node without name, extra data, controllers or properties, with at most one child.
    void Node(uint32_t child)
    {
        Str("NiNode");
        Str("");
        U32(NiStream::kNoLink);
        U32(NiStream::kNoLink);
        U16(0x000C);
        // Sixteen floats in a row: three zeros, the nine of an identity matrix, a one, and three
        // zeros. Their order is part of the record layout, which main checks against the engine's
        // save.
        for (float f : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 1.f, 0.f, 0.f, 0.f}) {
            F32(f);
        }
        U32(0);  // properties
        U32(0);  // no hit volume
        // The child count comes before the links, so a node without a child writes 0 here and no
        // link at all.
        U32(child == NiStream::kNoLink ? 0 : 1);
        if (child != NiStream::kNoLink) {
            U32(child);
        }
        U32(0);  // effects
    }
    void U8(uint8_t v) { bytes.push_back(v); }

    Bytes bytes;
};

// depth nodes, each the only child of the one before; topDown puts the root
// first in the file, otherwise the deepest node comes first.
Bytes NestedRecords(uint32_t depth, bool topDown)
{
    // Links are record numbers counted from 0. With depth 3, top-down records link to 1, 2 and
    // nothing, and the root is record 0; bottom-up records link to nothing, 0 and 1, and the root
    // is record 2. The loop is flat, so depth costs only memory.
    NifWriter w;
    w.Header(depth);
    for (uint32_t i = 0; i < depth; ++i) {
        if (topDown) {
            w.Node(i + 1 < depth ? i + 1 : NiStream::kNoLink);
        } else {
            w.Node(i > 0 ? i - 1 : NiStream::kNoLink);
        }
    }
    // The file ends with the list of roots: their number, then the record number of the single
    // root.
    w.U32(1);
    w.U32(topDown ? 0 : depth - 1);
    return w.bytes;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    g_folder = argv[1];
    NiRegisterCoreClasses();
    NiRegisterSceneGraphClasses();

    const Bytes every = Save(EveryClassTree().Get());
    const Bytes deepest = Save(NestedChain(1000).Get());
    const Bytes tooDeep = Save(NestedChain(1001).Get());
    if (every.empty() || deepest.empty() || tooDeep.empty()) {
        std::fprintf(stderr, "a scene made in code could not be saved\n");
        return 1;
    }
    // The record-by-record writer must agree with the engine's own writer.
    if (NestedRecords(1000, true) != deepest) {
        std::fprintf(stderr, "the nested records differ from the engine's save\n");
        return 1;
    }
    // Mode 0 seeds are loaded as they are, mode 1 seeds are compressed by the target itself, and
    // mode 2 seeds must already be compressed here. The chain stops at the first seed that cannot
    // be written.
    const bool ok = WriteSeed("every-class.nif", 0, every) && WriteSeed("every-class-to-compress.nif", 1, every) &&
                    WriteSeed("every-class.znf", 2, Compress(every)) && WriteSeed("nested-1000.nif", 0, deepest) &&
                    WriteSeed("nested-1001.nif", 0, tooDeep) &&
                    WriteSeed("nested-100000-top-down.znf", 2, Compress(NestedRecords(100000, true))) &&
                    WriteSeed("nested-100000-bottom-up.znf", 2, Compress(NestedRecords(100000, false)));
    return ok ? 0 : 1;
}
