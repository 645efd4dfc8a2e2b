#include <algorithm>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "mesh_memory.h"
#include "mesh_test_support.h"
#include "meshlayer.h"
#include "slab_pieces.h"
#include "vorndoc.h"

namespace {

// Undo after undo reads a mesh into the memory its last reading left, whichever threads read
// which part: a small mesh read on this thread takes exactly that again, a large one read in runs
// on several at most a chunk more per thread, never as much as a second mesh. Its objects are
// made by edits on the heap at first; each reading gives the record it was read from.
TEST(MeshMemory, EveryReadingAfterTheFirstTakesTheMemoryAgain)
{
    for (const int32_t squares : { 3, 6000 }) {
        SCOPED_TRACE(squares);
        M_Mesh mesh;
        AddSquares(mesh, squares);
        const std::string record = MeshRecord(mesh);
        EXPECT_EQ(mesh.Memory().ChunkBytes(), 0);
        ReadBackFromUndo(mesh);
        const int64_t first = mesh.Memory().ChunkBytes();
        EXPECT_GT(first, 0);
        for (int32_t undo = 0; undo < 6; undo++) {
            ReadBackFromUndo(mesh);
            ASSERT_EQ(MeshRecord(mesh), record) << "reading " << undo;
            if (squares < 1000)
                EXPECT_EQ(mesh.Memory().ChunkBytes(), first) << "reading " << undo;
            else
                EXPECT_LT(mesh.Memory().ChunkBytes(), 2 * first) << "reading " << undo;
        }
    }
}

// Objects read into a mesh may be handed to another mesh and outlive the first: the memory stays
// until the last goes (the sanitiser build tells a block used after its memory went, and memory
// never given back).
TEST(MeshMemory, ABlockOutlivesItsMeshAndGoesBackWithItsLastObject)
{
    auto* from = new M_Mesh;
    AddSquares(*from, 2);
    ReadBackFromUndo(*from);
    M_Mesh to;
    M_Shape* shape = from->fShapes[1];
    from->fShapes[1] = nullptr;
    from->fNumShapes = 1;
    to.AddShape(shape);
    M_Curve* curve = from->fCurves[1];
    from->fCurves[1] = nullptr;
    from->fNumCurves = 1;
    curve->fMesh = nullptr;
    // A slot given back and taken again while the first mesh's memory still serves.
    from->DeleteShape(0);
    delete from;

    EXPECT_EQ(shape->GetNumEdges(), 4);
    EXPECT_EQ(curve->GetNumPoints(), 4);
    curve->SetCurvature(2, 0.5f, 0);
    EXPECT_FLOAT_EQ(curve->GetCurvature(2, 0), 0.5f);
    delete curve;
    to.Empty();
}

// Blocks taken on several threads at once from one memory are each their own, and come back
// from whichever thread gives them; a block too large for the chunks comes from the heap.
TEST(MeshMemory, BlocksTakenOnManyThreadsAreTheirOwn)
{
    auto* memory = new MeshMemory;
    constexpr int32_t kThreads = 6;
    constexpr int32_t kBlocks = 20000;
    std::vector<std::vector<uint32_t*>> taken(kThreads);
    std::vector<std::thread> threads;
    for (int32_t t = 0; t < kThreads; t++) {
        threads.emplace_back([&, t] {
            const MeshMemory::Use use(*memory);
            for (int32_t i = 0; i < kBlocks; i++) {
                const int32_t count = 1 + (i * 7 + t) % 40;
                uint32_t* block = NewMeshArray<uint32_t>(count);
                for (int32_t k = 0; k < count; k++)
                    block[k] = uint32_t(t * kBlocks + i);
                taken[size_t(t)].push_back(block);
            }
            uint32_t* large = NewMeshArray<uint32_t>(int32_t(MeshMemory::kLargestBlock));
            large[0] = 1;
            FreeMeshBlock(large);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    int32_t wrong = 0;
    for (int32_t t = 0; t < kThreads; t++) {
        for (int32_t i = 0; i < kBlocks; i++) {
            const uint32_t* block = taken[size_t(t)][size_t(i)];
            const int32_t count = 1 + (i * 7 + t) % 40;
            for (int32_t k = 0; k < count; k++)
                wrong += block[k] != uint32_t(t * kBlocks + i);
        }
    }
    EXPECT_EQ(wrong, 0);
    memory->Release();
    for (const std::vector<uint32_t*>& blocks : taken) {
        for (uint32_t* block : blocks)
            FreeMeshBlock(block);
    }
}

// Blocks given back together (a mesh emptied) go to the shards they came from: the next takings
// use them again without a new chunk, while blocks still out elsewhere keep the memory. Blocks of
// another memory and of the heap given back meanwhile go back at once. Let go of before its last
// blocks come back, the memory goes with them (the sanitiser build tells memory kept, or used
// after it went).
TEST(MeshMemory, BlocksGivenBackTogetherAreTakenAgainAndTheLastTakeTheMemory)
{
    auto* memory = new MeshMemory;
    auto* other = new MeshMemory;
    constexpr int32_t kBlocks = 3000;
    const auto sizeOf = [](int32_t i) { return 1 + i % 60; };
    std::vector<uint32_t*> mine, otherThread, others, heap;
    {
        const MeshMemory::Use use(*memory);
        for (int32_t i = 0; i < kBlocks; i++)
            mine.push_back(NewMeshArray<uint32_t>(sizeOf(i)));
    }
    std::thread([&] {
        const MeshMemory::Use use(*memory);
        for (int32_t i = 0; i < kBlocks; i++)
            otherThread.push_back(NewMeshArray<uint32_t>(sizeOf(i)));
    }).join();
    {
        const MeshMemory::Use use(*other);
        for (int32_t i = 0; i < 50; i++)
            others.push_back(NewMeshArray<uint32_t>(sizeOf(i)));
    }
    for (int32_t i = 0; i < 50; i++)
        heap.push_back(NewMeshArray<uint32_t>(sizeOf(i)));
    const int64_t chunks = memory->ChunkBytes();

    {
        const MeshMemory::Giving giving(*memory);
        for (size_t i = 0; i < mine.size(); i++) {
            FreeMeshBlock(mine[i]);
            if (i < others.size()) {
                FreeMeshBlock(others[i]);
                FreeMeshBlock(heap[i]);
            }
        }
        // Another memory's blocks went back already: it goes at once when let go of.
        other->Release();
    }
    {
        const MeshMemory::Use use(*memory);
        for (int32_t i = 0; i < kBlocks; i++) {
            mine[size_t(i)] = NewMeshArray<uint32_t>(sizeOf(i));
            std::fill_n(mine[size_t(i)], sizeOf(i), uint32_t(i));
        }
    }
    EXPECT_EQ(memory->ChunkBytes(), chunks);
    int32_t wrong = 0;
    for (int32_t i = 0; i < kBlocks; i++)
        wrong += std::count(mine[size_t(i)], mine[size_t(i)] + sizeOf(i), uint32_t(i)) != sizeOf(i);
    EXPECT_EQ(wrong, 0);

    memory->Release();
    {
        const MeshMemory::Giving giving(*memory);
        for (uint32_t* block : mine)
            FreeMeshBlock(block);
    }
    // The blocks of the other thread's shard, the last out, end the memory with their Giving.
    const MeshMemory::Giving giving(*memory);
    for (uint32_t* block : otherThread)
        FreeMeshBlock(block);
}

// Layers and their meshes' first chunks and shards share slab blocks: layers deleted among the
// rest and new ones made in their place, every mesh read again as an undo reads it, leave each
// mesh as it was; the document closed, every piece goes back (the sanitiser build tells a piece
// still used after its layer went, or given back twice).
TEST(MeshMemory, LayersSharingTheSlabOutliveTheirNeighboursAndGoWithTheDocument)
{
    const int64_t outBefore = SlabPiecesOut();
    auto* doc = new VornDoc;
    constexpr size_t kLayers = 600;
    std::vector<MeshLayer*> layers(kLayers);
    std::vector<std::string> records(kLayers);
    const auto make = [&](size_t i, int32_t squares) {
        auto* layer = new MeshLayer;
        AddSquares(layer->fMesh, squares);
        ReadBackFromUndo(layer->fMesh);
        ASSERT_TRUE(doc->AddLayer(layer));
        layers[i] = layer;
        records[i] = MeshRecord(layer->fMesh);
    };
    for (size_t i = 0; i < kLayers; i++)
        make(i, 1 + int32_t(i % 5));
    EXPECT_GE(SlabPiecesOut() - outBefore, int64_t(3 * kLayers)) << "a layer, a first chunk and a shard each";
    for (size_t i = 0; i < kLayers; i += 3) {
        doc->RemoveLayer(layers[i]);
        delete layers[i];
    }
    for (size_t i = 0; i < kLayers; i += 3)
        make(i, 7);
    int32_t wrong = 0;
    for (size_t i = 0; i < kLayers; i++) {
        ReadBackFromUndo(layers[i]->fMesh);
        wrong += MeshRecord(layers[i]->fMesh) != records[i];
    }
    EXPECT_EQ(wrong, 0);
    delete doc;
    EXPECT_EQ(SlabPiecesOut(), outBefore);
}

} // namespace
