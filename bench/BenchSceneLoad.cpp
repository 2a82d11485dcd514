// Scene loading: a scene of about 10 MB is built in code (a tree of a few
// hundred nodes, each leaf carrying a geometry-sized float array and more extra
// data), saved plain and as ".z", and loaded through the scene stream. Every
// iteration also inflates the same compressed bytes with zlib alone and copies
// the plain bytes with memcpy, so the load is measured against both on the same
// machine in the same moment. Throughputs count the plain file's bytes per
// second of the thread's processor time; the goal is a ".z" load of at least
// half of zlib's inflate throughput.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchAllocCounter.h"
#include "bench/BenchClock.h"
#include "engine/core/NiCoreClasses.h"
#include "engine/core/NiExtraData.h"
#include "engine/core/NiNode.h"
#include "engine/core/NiStream.h"
#include "engine/core/NiStringExtraData.h"
#include "engine/core/NiVertWeightsExtraData.h"

namespace {

// 16 groups of 20 leaves make 320 leaves. At 8001 four-byte floats each, their arrays alone take
// 10,241,280 bytes, which sets the size of the scene.
constexpr int kGroups = 16;
constexpr int kLeavesPerGroup = 20;
// Vertex coordinates of one leaf's mesh, three floats a vertex.
constexpr uint16_t kFloatsPerLeaf = 8001;
// Twice the 256 values a byte can hold, so the pattern BuildScene writes runs through exactly two
// full cycles in each leaf.
constexpr uint32_t kIndexBytesPerLeaf = 512;

// Points of a bumpy sphere, rounded to 1/1024 as exported meshes are, so the
// data compresses about as geometry does.
void FillMesh(std::vector<float>& values, int leaf)
{
    // The caller passes the same vector for every leaf, so only the first call allocates. 8001
    // divides evenly by three, giving 2667 vertices, so the loops overwrite every element and
    // nothing of the previous leaf remains.
    values.resize(kFloatsPerLeaf);
    const int vertices = kFloatsPerLeaf / 3;
    for (int v = 0; v < vertices; ++v) {
        const double theta = 3.14159265 * v / vertices;
        // The leaf number shifts both the angle and the bumps, so no two leaves carry the same
        // array and the compressor cannot simply refer back to an earlier leaf.
        const double phi = 0.37 * v + leaf;
        const double radius = 1.0 + 0.15 * std::sin(7.0 * theta + leaf) * std::cos(5.0 * phi);
        const double point[3] = {radius * std::sin(theta) * std::cos(phi), radius * std::sin(theta) * std::sin(phi),
                                 radius * std::cos(theta)};
        for (int axis = 0; axis < 3; ++axis) {
            // For example, 0.5004 times 1024 is 512.4, which rounds to 512 and is stored as 0.5.
            // Such multiples of 1/1024 leave the low mantissa bits zero.
            values[size_t(v) * 3 + size_t(axis)] = float(std::round(point[axis] * 1024.0) / 1024.0);
        }
    }
}

// Returns the root, which holds the whole tree, and sets objects to the number of nodes and extra
// data made: 1 root, 16 groups and 4 for each of 320 leaves, 1297 in all. Keep the increments in
// step with what is created, since allocs_per_object divides by this count.
NiRefPtr<NiNode> BuildScene(uint32_t& objects)
{
    objects = 0;
    NiRefPtr<NiNode> root = new NiNode;
    root->AssignName("BenchSceneRoot");
    ++objects;
    std::vector<float> mesh;
    std::vector<uint8_t> indices(kIndexBytesPerLeaf);
    for (int g = 0; g < kGroups; ++g) {
        NiRefPtr<NiNode> group = new NiNode;
        group->AssignName(("Group" + std::to_string(g)).c_str());
        group->SetLocalTranslate(NiVec3(float(g), 0.0f, 0.0f));
        ++objects;
        for (int l = 0; l < kLeavesPerGroup; ++l) {
            const int leafNumber = g * kLeavesPerGroup + l;
            NiRefPtr<NiNode> leaf = new NiNode;
            leaf->AssignName(("Mesh" + std::to_string(leafNumber)).c_str());
            leaf->SetLocalTranslate(NiVec3(0.0f, float(l), 0.5f));
            leaf->SetLocalScale(1.0f + 0.01f * float(l));

            FillMesh(mesh, leafNumber);
            NiRefPtr<NiVertWeightsExtraData> vertices = new NiVertWeightsExtraData;
            vertices->SetWeights(kFloatsPerLeaf, mesh.data());
            for (uint32_t i = 0; i < kIndexBytesPerLeaf; ++i) {
                indices[i] = uint8_t((i * 7 + uint32_t(leafNumber)) & 0xFF);
            }
            NiRefPtr<NiExtraData> strip = new NiExtraData;
            strip->SetData(kIndexBytesPerLeaf, indices.data());
            NiRefPtr<NiStringExtraData> note =
                new NiStringExtraData(("material stone_" + std::to_string(leafNumber % 6) + " lod 0").c_str());
            // The three extra data form one chain, vertices to strip to note, and the leaf is
            // given only its head.
            vertices->SetNext(strip.Get());
            strip->SetNext(note.Get());
            leaf->ReplaceExtraData(vertices.Get());
            objects += 4;

            group->AddChild(leaf.Get());
        }
        root->AddChild(group.Get());
    }
    return root;
}

// The scene's files and the bytes the references work on, made once.
struct SceneFiles {
    // Stays empty until the temporary folder exists; the destructor relies on that to know whether
    // there is anything to remove.
    std::filesystem::path folder;
    std::string plainPath;
    std::string compressedPath;
    std::vector<uint8_t> plain;
    std::vector<uint8_t> compressed;
    uint32_t objects = 0;
    // Empty when every step of the constructor succeeded. SceneLoad checks it before using the
    // other members, which may be only partly filled after a failure.
    std::string error;

    SceneFiles()
    {
        NiRegisterCoreClasses();
        NiRefPtr<NiNode> root = BuildScene(objects);
        NiStream writer;
        writer.AddRoot(root.Get());
        std::unique_ptr<uint8_t[]> buffer;
        uint32_t size = 0;
        if (!writer.WriteToMemory(buffer, size)) {
            error = "the scene could not be saved";
            return;
        }
        plain.assign(buffer.get(), buffer.get() + size);

        // compressBound gives the largest size the output can need. compress2 then overwrites
        // compressedSize with the real length, and the second resize cuts off the unused tail, so
        // that file and inflate reference see only the compressed stream.
        uLongf compressedSize = compressBound(uLong(size));
        compressed.resize(compressedSize);
        if (compress2(compressed.data(), &compressedSize, plain.data(), uLong(size), Z_DEFAULT_COMPRESSION) != Z_OK) {
            error = "the scene could not be compressed";
            return;
        }
        compressed.resize(compressedSize);

        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/vxbench-scene-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            error = "no temporary folder";
            return;
        }
        folder = pattern;
        plainPath = (folder / "BENCH.NIF").string();
        compressedPath = (folder / "BENCH.ZNF").string();
        if (!WriteWhole(plainPath, plain) || !WriteWhole(compressedPath, compressed)) {
            error = "the scene files could not be written";
        }
    }
    ~SceneFiles()
    {
        if (!folder.empty()) {
            // The error_code overload reports a failed removal without throwing, which matters in
            // a destructor.
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    }

    static bool WriteWhole(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr) {
            return false;
        }
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        // fclose comes first in the condition so that the file is closed even after a short write.
        // Its result counts too, because buffered bytes may reach the disk only then.
        return std::fclose(file) == 0 && written;
    }
};

SceneFiles& Files()
{
    // Built on the first call and shared by all three benchmarks, however often the library reruns
    // them; destroyed at program exit, which removes the folder.
    static SceneFiles files;
    return files;
}

enum class Source { kPlainFile, kCompressedFile, kMemory };

double SecondsSince(double start)
{
    return BenchThreadSeconds() - start;
}

// Each iteration times three things separately: the load from the chosen source, the inflate and
// the memcpy. Only the load goes to SetIterationTime; the other two are summed for the ratios. A
// failure in any iteration ends the benchmark with an error.
void SceneLoad(benchmark::State& state, Source source)
{
    SceneFiles& files = Files();
    if (!files.error.empty()) {
        state.SkipWithError(files.error.c_str());
        return;
    }
    // Allocated once before the loop, so neither reference pays for allocation.
    std::vector<uint8_t> target(files.plain.size());
    double loadSeconds = 0.0;
    double inflateSeconds = 0.0;
    double copySeconds = 0.0;
    uint64_t allocations = 0;
    for (auto _ : state) {
        {
            NiStream stream;
            // Taken after the stream is constructed, so only allocations made by the read itself
            // are counted.
            const uint64_t allocationsBefore = BenchAllocationCount();
            const double start = BenchThreadSeconds();
            bool loaded = false;
            switch (source) {
            case Source::kPlainFile:
                loaded = stream.ReadFile(files.plainPath.c_str());
                break;
            case Source::kCompressedFile:
                loaded = stream.ReadFile(files.compressedPath.c_str());
                break;
            case Source::kMemory:
                loaded = stream.ReadFromMemory(files.plain.data(), uint32_t(files.plain.size()));
                break;
            }
            const double seconds = SecondsSince(start);
            allocations += BenchAllocationCount() - allocationsBefore;
            // BuildScene's single root was saved, so a correct load yields exactly one top-level
            // object.
            if (!loaded || stream.TopLevelCount() != 1) {
                state.SkipWithError(NiStream::LastErrorText());
                return;
            }
            state.SetIterationTime(seconds);
            loadSeconds += seconds;
        }  // the scene is released outside the measured time

        double start = BenchThreadSeconds();
        // uncompress reads this as the room available and overwrites it with the bytes produced,
        // so it is set anew each iteration.
        uLongf inflated = uLongf(target.size());
        const int result = uncompress(target.data(), &inflated, files.compressed.data(), uLong(files.compressed.size()));
        inflateSeconds += SecondsSince(start);
        if (result != Z_OK || inflated != files.plain.size()) {
            state.SkipWithError("zlib could not inflate the scene");
            return;
        }
        benchmark::DoNotOptimize(target.data());

        start = BenchThreadSeconds();
        std::memcpy(target.data(), files.plain.data(), files.plain.size());
        // Makes the compiler treat the copied bytes as observed, so the memcpy cannot be dropped.
        benchmark::ClobberMemory();
        copySeconds += SecondsSince(start);
    }
    const double bytes = double(files.plain.size()) * double(state.iterations());
    const double megabyte = 1024.0 * 1024.0;
    state.SetBytesProcessed(int64_t(bytes));
    state.counters["load_MB_s"] = bytes / loadSeconds / megabyte;
    state.counters["inflate_MB_s"] = bytes / inflateSeconds / megabyte;
    state.counters["memcpy_MB_s"] = bytes / copySeconds / megabyte;
    // A ratio of throughputs: the byte count cancels, leaving the times inverted. If inflating
    // takes 20 ms and loading 40 ms, the value is 0.5.
    state.counters["load_vs_inflate"] = inflateSeconds / loadSeconds;
    state.counters["load_vs_memcpy"] = copySeconds / loadSeconds;
    state.counters["plain_MB"] = double(files.plain.size()) / megabyte;
    state.counters["z_MB"] = double(files.compressed.size()) / megabyte;
    state.counters["objects"] = files.objects;
    state.counters["allocs_per_object"] = double(allocations) / double(state.iterations()) / files.objects;
    if (source == Source::kCompressedFile) {
        state.SetLabel("goal load_vs_inflate >= 0.5");
    }
}

// UseManualTime reports the seconds given to SetIterationTime, which keeps the two references out
// of the benchmark's own time.
BENCHMARK_CAPTURE(SceneLoad, z_file, Source::kCompressedFile)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SceneLoad, plain_file, Source::kPlainFile)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SceneLoad, memory, Source::kMemory)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
