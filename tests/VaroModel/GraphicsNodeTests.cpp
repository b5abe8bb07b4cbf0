// Graphics nodes and element shapes, and the plane: trees, deep copies, referred ids, their
// class schemas, and how the database stores, loads, copies and renumbers them.

#include "ChangeRecorder.h"
#include "IDbObjectArchiveUtils.h"
#include "IGraphicsElementShape.h"
#include "IGraphicsNode.h"
#include "IPlane.h"
#include "Made.h"
#include "NdbClassSchemaLibraryOfCode.h"
#include "NdbDataInterface.h"
#include "NdbObjectArchiveHelper.h"
#include "NdbObjectCopyUtils.h"
#include "NdbObjectMemoryModel.h"
#include "NdbStreamReader.h"
#include "NonFiniteShapes.h"
#include "ReportRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace varo::test
{
    namespace
    {
        // Point i is (seed + i, -0.5 * i, 0.001 * seed), so Polyline(2, 20) is (20, 0, 0.02) and
        // (21, -0.5, 0.02). The result depends on the arguments alone, so a test rebuilds the
        // expected points by calling it again. A count of 0 gives an empty polyline.
        std::vector<Vector3d> Polyline(size_t count, double seed)
        {
            std::vector<Vector3d> points;
            points.reserve(count);
            for (size_t i = 0; i < count; ++i)
                points.emplace_back(seed + static_cast<double>(i), -0.5 * static_cast<double>(i), 1e-3 * seed);
            return points;
        }

        // The style id is also the seed of the points: Node(10, 21, 31, 4) holds Polyline(4, 21).
        // Tests rely on this when they compare a node's points.
        OwnerPtr<IGraphicsNode> Node(int64_t element, int64_t style, int64_t material, size_t points)
        {
            OwnerPtr<IGraphicsNode> node = Made(IGraphicsNode::Create());
            node->SetElementId(ElementId(element));
            node->SetGraphicsStyleId(ElementId(style));
            node->SetGraphicsMaterialId(ElementId(material));
            node->SetPolylinePoints(Polyline(points, static_cast<double>(style)));
            return node;
        }

        // element 10: a shape with two children, the first with a child of its own.
        OwnerPtr<IGraphicsElementShape> Shape()
        {
            // The ids are chosen to overlap: style 20 is on the root and the grandchild, material
            // 31 on both children, and the last child has the invalid style -1 and no points. The
            // root gets no material.
            OwnerPtr<IGraphicsElementShape> shape = Made(IGraphicsElementShape::Create());
            shape->SetElementId(ElementId(10));
            shape->SetGraphicsStyleId(ElementId(20));
            OwnerPtr<IGraphicsNode> first = Node(10, 21, 31, 4);
            // The grandchild has to go in before the move below, because first no longer owns a
            // node after it.
            first->AddChild(Node(10, 20, 32, 2));
            shape->AddChild(std::move(first));
            shape->AddChild(Node(10, -1, 31, 0));
            return shape;
        }

        // The pointer returned does not own the object, so the node must outlive its use. The
        // const overload below keeps a read-only node read-only.
        NdbObject* AsNdb(IGraphicsNode* node) { return QueryObjectAs<NdbObject>(node); }
        const NdbObject* AsNdb(const IGraphicsNode* node) { return QueryObjectAs<NdbObject>(node); }

        // Uses EXPECT because gtest's ASSERT macros return without a value and so need a void
        // function. After a failed store the test therefore goes on with whatever bytes holds, and
        // the error text is in the failure message.
        std::vector<char> Store(const IDbObject& object)
        {
            std::vector<char> bytes;
            std::wstring error;
            EXPECT_TRUE(IDbObjectArchiveUtils::StoreDbObject(&object, bytes, error)) << std::string(error.begin(), error.end());
            return bytes;
        }

        // Ownership passes from the loaded object to the returned shape. A failed load is reported
        // here but does not stop the test, so callers assert that the result is not null before
        // they use it.
        OwnerPtr<IGraphicsElementShape> LoadShape(const std::vector<char>& bytes)
        {
            bool ok = false;
            std::wstring error;
            OwnerPtr<IDbObject> object = IDbObjectArchiveUtils::LoadDbObject(bytes, ok, error);
            EXPECT_TRUE(ok) << std::string(error.begin(), error.end());
            return TransferOwnershipCast<IGraphicsElementShape>(object);
        }
    }

    TEST(GraphicsNodeTest, TreeAnswersForItsInterfaces)
    {
        OwnerPtr<IGraphicsElementShape> shape = Shape();
        ASSERT_EQ(shape->GetChildCount(), 2u);
        // An index one past the last child gives null, so callers may probe without checking the
        // count first.
        EXPECT_EQ(shape->GetChild(2), nullptr);
        ASSERT_NE(shape->GetChild(0), nullptr);
        EXPECT_EQ(shape->GetChild(0)->GetChild(0)->GetGraphicsMaterialId(), ElementId(32));
        EXPECT_EQ(shape->GetChild(0)->GetPolylinePoints(), Polyline(4, 21));
        // An empty owner is refused with false and leaves the count at 2, so the tree never gains
        // a null child this way.
        EXPECT_FALSE(shape->AddChild(OwnerPtr<IGraphicsNode>()));
        EXPECT_EQ(shape->GetChildCount(), 2u);

        const IGraphicsNode* root = shape.get();
        EXPECT_EQ(QueryObjectAs<IGraphicsElementShape>(root), shape.get());
        // Going to NdbObject and back must give the same address, because callers compare and keep
        // these pointers as the identity of the object.
        EXPECT_EQ(QueryObjectAs<IGraphicsNode>(AsNdb(root)), root);
        EXPECT_EQ(QueryObjectAs<IDbObject>(AsNdb(root)), static_cast<const IDbObject*>(root));
        EXPECT_NE(QueryObjectAs<NdbObjectSchematic>(root), nullptr);
        // The child is a plain node, so asking it for the element shape interface gives null, not
        // a wrongly typed pointer.
        EXPECT_EQ(QueryObjectAs<IGraphicsElementShape>(shape->GetChild(0)), nullptr);
        EXPECT_EQ(root->QueryObject(nullptr), nullptr);
    }

    TEST(GraphicsNodeTest, ReferencedIdsAreTheValidStylesAndMaterialsOnce)
    {
        // The walk meets styles 20, 21, 20, -1 and materials 31, 32, 31. Repeats and the invalid
        // -1 drop out. Element id 10, which every node carries, is not part of this list; the
        // database's own search further down does report it.
        EXPECT_EQ(Shape()->GetReferencedElementIds(),
                  (std::vector<ElementId>{ElementId(20), ElementId(21), ElementId(31), ElementId(32)}));
        EXPECT_TRUE(Made(IGraphicsNode::Create())->GetReferencedElementIds().empty());
    }

    TEST(GraphicsNodeTest, CloneIsDeepIndependentAndOfTheSameClass)
    {
        OwnerPtr<IGraphicsElementShape> shape = Shape();
        // Clone is called on a shape but hands back an IGraphicsNode owner, so the static type
        // says nothing about the class made. The cast below, on a clone of the clone, shows that
        // the class survives.
        OwnerPtr<IGraphicsNode> copy = shape->Clone();
        ASSERT_TRUE(copy);
        EXPECT_TRUE(copy->IsEqual(*shape));
        EXPECT_NE(copy->GetChild(0), shape->GetChild(0));
        EXPECT_TRUE(TransferOwnershipCast<IGraphicsElementShape>(copy->Clone()));

        // Changes the deepest node of the copy. If any level of the tree were shared, the
        // original's grandchild would now have three points instead of Polyline(2, 20).
        copy->GetChildFw(0)->GetChildFw(0)->SetPolylinePoints(Polyline(3, 99));
        EXPECT_FALSE(copy->IsEqual(*shape));
        EXPECT_EQ(shape->GetChild(0)->GetChild(0)->GetPolylinePoints(), Polyline(2, 20));

        // The same values in a plain node are not an element shape.
        OwnerPtr<IGraphicsNode> plain = Made(IGraphicsNode::Create());
        // Both objects are empty, so only their class can make them unequal. Two empty shapes,
        // compared last, are equal.
        OwnerPtr<IGraphicsElementShape> empty = Made(IGraphicsElementShape::Create());
        EXPECT_FALSE(plain->IsEqual(*empty));
        EXPECT_TRUE(empty->IsEqual(*Made(IGraphicsElementShape::Create())));
    }

    TEST(GraphicsNodeTest, WritesAreAnnounced)
    {
        OwnerPtr<IGraphicsNode> node = Made(IGraphicsNode::Create());
        // Created after the node, and asked below about this node alone, so the second node made
        // for AddChild does not add to the count. Three setters must give three writes.
        ChangeRecorder changes;
        node->SetGraphicsStyleId(ElementId(3));
        node->SetPolylinePoints(Polyline(2, 1));
        node->AddChild(Made(IGraphicsNode::Create()));
        EXPECT_EQ(changes.Notices(AsNdb(node.get())), ChangeRecorder::Writes(3));
    }

    TEST(GraphicsNodeTest, ClassSchemasOfTheModule)
    {
        // The temporary shape is gone after this statement while its schema is read on through the
        // whole test: a schema does not belong to the object it was asked from.
        const NdbClassSchema* shapeSchema = AsNdb(Shape().get())->GetClassSchema();
        const NdbClassSchema* nodeSchema = AsNdb(Made(IGraphicsNode::Create()).get())->GetClassSchema();
        ASSERT_NE(shapeSchema, nullptr);
        ASSERT_NE(nodeSchema, nullptr);
        EXPECT_EQ(shapeSchema->GetClassName(), L"GraphicsElementShape");
        EXPECT_EQ(nodeSchema->GetClassName(), L"GraphicsNode");
        for (const NdbClassSchema* schema : {shapeSchema, nodeSchema})
        {
            EXPECT_EQ(schema->GetModuleName(), L"VaroModel");
            EXPECT_EQ(schema->GetParentName(), L"varo::GraphicsNodeData");
            EXPECT_TRUE(schema->IsKindOf(NdbObjectSchematic::GetClassId()));
            EXPECT_NE(schema->GetCreator(), nullptr);
        }
        EXPECT_NE(GuidUtils::ToString(shapeSchema->GetModuleGroupGuid()),
                  L"BE79D79E - DA4C - 44E4 - 973D - EC3BDD127AE2");

        // The rows stand in the order in which the schema lists its properties, since the loop
        // below compares them by index. A new, moved or retyped property needs the same change
        // here.
        const struct
        {
            const wchar_t* name;
            const wchar_t* typeName;
            NdbPropertySchemaType kind;
        } expected[] = {
            {L"ElementId", L"ElementId", NdbPropertySchemaType::ElementId},
            {L"GraphicsStyleId", L"ElementId", NdbPropertySchemaType::ElementId},
            {L"GraphicsMaterialId", L"ElementId", NdbPropertySchemaType::ElementId},
            {L"PolylinePoints", L"varo::GraphicsPointList", NdbPropertySchemaType::Vector},
            {L"Children", L"varo::NdbVector<OwnerPtr<IGraphicsNode>>", NdbPropertySchemaType::Vector},
        };
        const std::vector<const NdbPropertySchema*>& all = shapeSchema->GetAllPropertySchemas();
        // Asserted, not just expected, because the loop indexes expected with the schema's count.
        ASSERT_EQ(all.size(), std::size(expected));
        for (size_t i = 0; i < all.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(all[i]->GetName(), expected[i].name);
            EXPECT_EQ(all[i]->GetTypeName(), expected[i].typeName);
            EXPECT_EQ(all[i]->GetSchemaType(), expected[i].kind);
        }

        // The plane's parent is its interface, which has a schema of its own but no creator, since
        // an interface cannot be instantiated.
        const NdbClassSchema* planeSchema = Made(IPlane::Create(Vector3d(), Vector3d(0, 0, 1)))->GetClassSchema();
        ASSERT_NE(planeSchema, nullptr);
        EXPECT_EQ(planeSchema->GetParentClassId(), IPlane::GetClassId());
        EXPECT_EQ(planeSchema->GetParentName(), L"varo::IPlane");
        const NdbClassSchema* interfaceSchema = planeSchema->GetParentSchema();
        ASSERT_NE(interfaceSchema, nullptr);
        EXPECT_EQ(interfaceSchema->GetCreator(), nullptr);
        ASSERT_EQ(planeSchema->GetAllPropertySchemas().size(), 2u);
        EXPECT_EQ(planeSchema->GetAllPropertySchemas()[1]->GetName(), L"Normal");
        // A normal is three doubles of 8 bytes, so 24 bytes.
        EXPECT_EQ(planeSchema->GetAllPropertySchemas()[1]->GetValueSize(), 24u);
    }

    TEST(GraphicsNodeTest, ShapeStoresAndLoadsDeeply)
    {
        ReportRecorder reports;
        OwnerPtr<IGraphicsElementShape> shape = Shape();
        // Gives the root a long polyline next to the short and empty ones of its children, so one
        // stream holds all three sizes.
        shape->SetPolylinePoints(Polyline(1000, 7));
        OwnerPtr<IGraphicsElementShape> loaded = LoadShape(Store(*shape));
        ASSERT_TRUE(loaded);
        EXPECT_TRUE(loaded->IsEqual(*shape));
        EXPECT_TRUE(reports.Warnings().empty());
    }

    TEST(GraphicsNodeTest, PolylineIsOnePackedBlockOfLittleEndianDoubles)
    {
        OwnerPtr<IGraphicsElementShape> shape = Made(IGraphicsElementShape::Create());
        const std::vector<Vector3d> points = Polyline(32, 3);
        shape->SetPolylinePoints(points);
        const std::vector<char> bytes = Store(*shape);

        // Builds the expected 32 * 24 = 768 bytes by hand, apart from the code under test.
        std::vector<char> packed;
        for (const Vector3d& p : points)
        {
            for (double d : {p.GetX(), p.GetY(), p.GetZ()})
            {
                uint64_t bits = 0;
                std::memcpy(&bits, &d, 8);
                // Shifting takes the lowest byte first whatever the byte order of the machine:
                // 1.0, with the bits 0x3FF0000000000000, gives six zero bytes, then F0, then 3F.
                for (int i = 0; i < 8; ++i)
                    packed.push_back(static_cast<char>(bits >> (8 * i)));
            }
        }
        // The search needs one unbroken run, so a header or gap between any two values would make
        // it fail.
        EXPECT_NE(std::search(bytes.begin(), bytes.end(), packed.begin(), packed.end()), bytes.end());
        // Leaves fewer than 400 bytes for everything else in the stream, here a total below 1168.
        EXPECT_LT(bytes.size(), packed.size() + 400u);
    }

    TEST(GraphicsNodeTest, PolylineLongerThanOneBlockRoundTrips)
    {
        OwnerPtr<IGraphicsElementShape> shape = Made(IGraphicsElementShape::Create());
        // 2^20 + 3 is 1,048,579 points, about 25 MB. Divided into blocks of any power of two from
        // 4 to 2^20 points it leaves three over, so a short last block has to be read as well.
        shape->SetPolylinePoints(Polyline((size_t(1) << 20) + 3, 1));
        OwnerPtr<IGraphicsElementShape> loaded = LoadShape(Store(*shape));
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->GetPolylinePoints().size(), (size_t(1) << 20) + 3);
        EXPECT_TRUE(loaded->IsEqual(*shape));
    }

    // A chain of nodes nested around the store's limit of 64 levels (a node takes three: its
    // owner, its object and a container): below it the chain round trips; from 21 nodes on the
    // store fails at the 21st node's polyline, naming the property path down to it, whether that
    // polyline is empty or not.
    TEST(GraphicsNodeTest, NestingTooDeepFailsAtThePolylineOfThe21stNode)
    {
        // Builds the exact error text: 21 times "Children." leads from the shape to the 21st node,
        // followed by the name of its polyline.
        std::wstring expected = L"property ";
        for (int level = 0; level < 21; ++level)
            expected += L"Children.";
        expected += L"PolylinePoints: objects nest deeper than 64 levels, more than a loader accepts";
        // Depths 18 to 20 must store and 21 to 24 must fail, which tests both sides of the limit.
        // With the shape's object as level 1 and three levels a node, node 20 lies at level 61,
        // and node 21 at 1 + 3 * 21 = 64, so its polyline would be level 65.
        for (int depth = 18; depth <= 24; ++depth)
        {
            SCOPED_TRACE(depth);
            // Every other node has a polyline of one point, the deepest one of three.
            OwnerPtr<IGraphicsNode> chain = Node(depth, 1, 2, 3);
            // Builds the chain from the deepest node upwards, because AddChild takes ownership of
            // a child that is already complete.
            for (int level = depth - 1; level > 0; --level)
            {
                // Odd levels get no points and even levels get one. So the 21st node has an empty
                // polyline at depths 22 to 24, and three points at depth 21, where it is the
                // deepest.
                OwnerPtr<IGraphicsNode> parent = Node(level, 1, 2, level % 2 ? 0 : 1);
                parent->AddChild(std::move(chain));
                chain = std::move(parent);
            }
            OwnerPtr<IGraphicsElementShape> shape = Made(IGraphicsElementShape::Create());
            shape->AddChild(std::move(chain));
            std::vector<char> bytes;
            std::wstring error;
            const bool stored = IDbObjectArchiveUtils::StoreDbObject(shape.get(), bytes, error);
            EXPECT_EQ(stored, depth < 21);
            if (stored)
            {
                OwnerPtr<IGraphicsElementShape> loaded = LoadShape(bytes);
                ASSERT_TRUE(loaded);
                EXPECT_TRUE(loaded->IsEqual(*shape));
            }
            else
            {
                // The text is the same for every failing depth: the store stops at the 21st node
                // however many nodes lie below it.
                EXPECT_EQ(error, expected);
            }
        }
    }

    // A large load keeps the points of its polylines in blocks it shares among them: copies share
    // them too, and every node keeps its points, and changes them alone, whatever else is dropped.
    TEST(GraphicsNodeTest, LoadedPolylinesOutliveTheLoadAndChangeAlone)
    {
        OwnerPtr<IGraphicsElementShape> shape = Shape();
        // At 24 bytes a point, the root's points alone exceed kSharedStreamBytes, so the load
        // counts as large. Were the limit 2400, this would give 101 points and 2424 bytes.
        shape->SetPolylinePoints(Polyline(NdbStreamReader::kSharedStreamBytes / 24 + 1, 7));
        OwnerPtr<IGraphicsElementShape> loaded = LoadShape(Store(*shape));
        ASSERT_TRUE(loaded);
        OwnerPtr<IGraphicsNode> clone = loaded->GetChild(0)->Clone();
        OwnerPtr<IGraphicsElementShape> copy =
            TransferOwnershipCast<IGraphicsElementShape>(NdbObjectCopyUtils::CopyObject(AsNdb(loaded.get())));
        ASSERT_TRUE(clone && copy);
        // Equal addresses, not just equal values: the clone uses the same block of points as the
        // loaded node.
        EXPECT_EQ(clone->GetPolylinePoints().data(), loaded->GetChild(0)->GetPolylinePoints().data());

        // Setting points gives this one node new ones. Its own child and the clone, which came
        // from the same load, must still read their old points.
        loaded->GetChildFw(0)->SetPolylinePoints(Polyline(3, 99));
        EXPECT_EQ(loaded->GetChild(0)->GetPolylinePoints(), Polyline(3, 99));
        EXPECT_EQ(loaded->GetChild(0)->GetChild(0)->GetPolylinePoints(), Polyline(2, 20));
        EXPECT_EQ(clone->GetPolylinePoints(), Polyline(4, 21));

        // Drops the loaded tree while clone and copy live on, so the shared blocks must stay alive
        // for as long as any node refers to them.
        loaded = nullptr;
        EXPECT_EQ(clone->GetPolylinePoints(), Polyline(4, 21));
        EXPECT_EQ(clone->GetChild(0)->GetPolylinePoints(), Polyline(2, 20));
        EXPECT_TRUE(copy->IsEqual(*shape));
        // Stored again, the shared points give the bytes their first store gave.
        EXPECT_EQ(Store(*copy), Store(*shape));
        // With the copy gone as well, the clone is the last of the three trees from this load, and
        // its points must still be readable.
        copy = nullptr;
        EXPECT_EQ(clone->GetPolylinePoints(), Polyline(4, 21));
    }

    // A stream stored among other bytes (a saved document's records, at any offset) aligns its
    // points from its own start: its bytes are the ones a store of its own gives, wherever it lies.
    TEST(GraphicsNodeTest, StoredAmongOtherBytesThePointsAlignFromTheStreamsStart)
    {
        OwnerPtr<IGraphicsElementShape> shape = Made(IGraphicsElementShape::Create());
        shape->SetElementId(ElementId(10));
        // The counts and the multiplied style ids, 977 up to 31264, vary what lies between the
        // polylines, so that alignment cannot come out right by chance.
        for (size_t points : {1, 2, 3, 5, 32})
            shape->AddChild(Node(10, static_cast<int64_t>(points) * 977, 31, points));
        const std::vector<char> expected = Store(*shape);
        // Offsets 0 to 7 cover every remainder of a start address modulo 8.
        for (size_t at = 0; at < 8; ++at)
        {
            SCOPED_TRACE(at);
            // The buffer is three bytes longer than the offset, so the store must begin at the
            // offset it is given and not at the buffer's end.
            std::vector<char> bytes(at + 3, 'x');
            size_t size = 0;
            std::wstring error;
            // size returns the length of the stream without the bytes in front of it, and the
            // comparison below cuts out exactly that range.
            ASSERT_TRUE(IDbObjectArchiveUtils::StoreDbObject(shape.get(), bytes, at, size, error));
            ASSERT_EQ(size, expected.size());
            EXPECT_EQ(std::vector<char>(bytes.begin() + long(at), bytes.begin() + long(at + size)), expected);
        }
    }

    // The writer places every polyline's points 8-byte aligned in the buffer it writes, whatever
    // comes before them there (a prefix, texts and ids of any length), so that a load from a
    // shared buffer leaves them where they lie; a shared block that does not hold the bytes is
    // ignored, and the points are copied.
    TEST(GraphicsNodeTest, StoredPointsLieAlignedAndLoadInPlaceFromASharedBuffer)
    {
        OwnerPtr<IGraphicsElementShape> shape = Made(IGraphicsElementShape::Create());
        shape->SetElementId(ElementId(10));
        for (size_t points : {1, 2, 3, 5, 32, 7000})
            shape->AddChild(Node(10, static_cast<int64_t>(points) * 977, 31, points));
        // Runs through every prefix length modulo 8, so at most one round could be aligned without
        // any padding by the writer.
        for (size_t prefix = 0; prefix < 8; ++prefix)
        {
            SCOPED_TRACE(prefix);
            NdbByteBuffer bytes;
            std::wstring error;
            ASSERT_TRUE(IDbObjectArchiveUtils::StoreDbObject(shape.get(), bytes, prefix, error));
            NdbLoadOptions options;
            // Gives the load a share in the block that holds the bytes. This share is what allows
            // the loaded nodes to point into the buffer instead of copying.
            options.sharedSource = bytes.Share();
            ASSERT_TRUE(options.sharedSource);
            bool ok = false;
            OwnerPtr<IGraphicsElementShape> loaded = TransferOwnershipCast<IGraphicsElementShape>(
                IDbObjectArchiveUtils::LoadDbObject(bytes.Data() + prefix, bytes.Size() - prefix, ok, error, options));
            ASSERT_TRUE(ok && loaded) << std::string(error.begin(), error.end());
            ASSERT_EQ(loaded->GetChildCount(), shape->GetChildCount());
            // Taken before the buffer is used again: the addresses compared in the loop belong to
            // the block that holds the stored shape.
            const char* pEnd = bytes.Data() + bytes.Size();
            for (size_t i = 0; i < loaded->GetChildCount(); ++i)
            {
                const Vector3dSpan points = loaded->GetChild(i)->GetPolylinePoints();
                const char* pAt = reinterpret_cast<const char*>(points.data());
                // An address inside the buffer proves that the points were used in place. Equal
                // values alone would also pass for a copy.
                EXPECT_TRUE(pAt >= bytes.Data() && pAt < pEnd) << "child " << i << " was copied";
                EXPECT_EQ(reinterpret_cast<uintptr_t>(pAt) % alignof(Vector3d), 0u);
                EXPECT_EQ(points, shape->GetChild(i)->GetPolylinePoints());
            }
            // A store into the buffer writes to a block of its own, and the loaded points keep
            // the bytes after their buffer is gone.
            OwnerPtr<IGraphicsElementShape> other = Made(IGraphicsElementShape::Create());
            other->AddChild(Node(11, 1, 2, 64));
            // Stores other content into the same buffer at the same prefix. Were the block reused
            // while loaded points into it, the comparison below would find overwritten points.
            ASSERT_TRUE(IDbObjectArchiveUtils::StoreDbObject(other.get(), bytes, prefix, error));
            EXPECT_TRUE(loaded->IsEqual(*shape));
            // Gives up the buffer here and the options' share on the next line, so only the loaded
            // nodes are left to hold the block.
            bytes = NdbByteBuffer();
            options.sharedSource.Reset();
            EXPECT_TRUE(loaded->IsEqual(*shape));

            // Bytes that the shared block does not hold: copied, as without one.
            const std::vector<char> elsewhere = Store(*shape);
            NdbByteBuffer unrelated;
            // A valid shared block of 16 bytes that has nothing to do with the bytes being loaded.
            // The loader has to notice that they lie outside it.
            ASSERT_TRUE(unrelated.Resize(16, true));
            options.sharedSource = unrelated.Share();
            OwnerPtr<IGraphicsElementShape> copied = TransferOwnershipCast<IGraphicsElementShape>(
                IDbObjectArchiveUtils::LoadDbObject(elsewhere.data(), elsewhere.size(), ok, error, options));
            ASSERT_TRUE(ok && copied);
            const char* pPoints = reinterpret_cast<const char*>(copied->GetChild(0)->GetPolylinePoints().data());
            EXPECT_FALSE(pPoints >= elsewhere.data() && pPoints < elsewhere.data() + elsewhere.size());
            EXPECT_TRUE(copied->IsEqual(*shape));
        }
    }

    // A load never keeps bytes its caller keeps: the points of a large stream stay as they were
    // when the caller overwrites and frees its bytes. A flipped bit in those points is refused
    // through the checksum, and loads as it reads when a tool leaves the checksum unchecked.
    TEST(GraphicsNodeTest, LargeLoadKeepsNoneOfTheCallersBytes)
    {
        OwnerPtr<IGraphicsElementShape> shape = Made(IGraphicsElementShape::Create());
        // Each of the eight children gets about a quarter of kRecycledMinBytes in points, so the
        // stream comes to about twice that size. The assertion on the stored size guards this.
        const size_t largeBytes = NdbByteBuffer::kRecycledMinBytes;
        // A different style for each child means a different seed, so every point occurs just once
        // in the stream and the search further down can only find the fourth child's.
        for (int64_t style = 100; style < 108; ++style)
            shape->AddChild(Node(10, style, 31, largeBytes / sizeof(Vector3d) / 4));
        std::vector<char> bytes = Store(*shape);
        ASSERT_GE(bytes.size(), largeBytes);
        OwnerPtr<IGraphicsElementShape> loaded = LoadShape(bytes);
        ASSERT_TRUE(loaded);
        for (size_t i = 0; i < loaded->GetChildCount(); ++i)
        {
            const char* pAt = reinterpret_cast<const char*>(loaded->GetChild(i)->GetPolylinePoints().data());
            EXPECT_FALSE(pAt >= bytes.data() && pAt < bytes.data() + bytes.size()) << "child " << i;
        }
        // Keeps the intact stream, since the next lines destroy the caller's bytes. The damaged
        // copy is made from it later.
        const std::vector<char> stored = bytes;
        // Overwrites before freeing, so a node that still pointed here would show wrong values and
        // not old ones that happen to survive in freed memory.
        std::fill(bytes.begin(), bytes.end(), '\x5a');
        bytes = std::vector<char>();
        EXPECT_TRUE(loaded->IsEqual(*shape));

        // The x of the fourth child's sixth point (x, y, z little-endian, as stored), flipped.
        const Vector3d point = shape->GetChild(3)->GetPolylinePoints()[5];
        const double xyz[3] = {point.GetX(), point.GetY(), point.GetZ()};
        const double x = xyz[0];
        char pattern[sizeof xyz];
        std::memcpy(pattern, xyz, sizeof xyz);
        std::vector<char> damaged = stored;
        auto at = std::search(damaged.begin(), damaged.end(), pattern, pattern + sizeof pattern);
        ASSERT_NE(at, damaged.end());
        // Byte 7 is the highest byte of x in little-endian order. The fourth child has style 103,
        // so the x of its sixth point is 103 + 5 = 108, with the bits 0x405B000000000000. Flipping
        // 0x40 turns the leading 40 into 00 and leaves a tiny but finite number.
        at[7] = static_cast<char>(at[7] ^ 0x40);
        // Starts as true, so the false expected below has to come from the load itself.
        bool ok = true;
        std::wstring error;
        EXPECT_FALSE(IDbObjectArchiveUtils::LoadDbObject(damaged, ok, error));
        EXPECT_FALSE(ok);
        EXPECT_NE(error.find(L"checksum"), std::wstring::npos) << std::string(error.begin(), error.end());
        NdbLoadOptions unchecked;
        unchecked.verifyChecksum = false;
        OwnerPtr<IGraphicsElementShape> read = TransferOwnershipCast<IGraphicsElementShape>(
            IDbObjectArchiveUtils::LoadDbObject(damaged.data(), damaged.size(), ok, error, unchecked));
        ASSERT_TRUE(ok && read) << std::string(error.begin(), error.end());
        EXPECT_NE(read->GetChild(3)->GetPolylinePoints()[5].GetX(), x);
        // The next point is unchanged: without the checksum, the damage stays within the one value
        // that was hit.
        EXPECT_EQ(read->GetChild(3)->GetPolylinePoints()[6], shape->GetChild(3)->GetPolylinePoints()[6]);
    }

    // The nodes of one load, handed to several threads and dropped there, free their shared
    // blocks once (the sanitizer builds check the counting).
    TEST(GraphicsNodeTest, NodesOfOneLoadAreDroppedOnSeveralThreads)
    {
        OwnerPtr<IGraphicsElementShape> shape = Made(IGraphicsElementShape::Create());
        // Shares out a little more than kSharedStreamBytes over 64 nodes at 24 bytes a point. The
        // + 1 makes up for the rounding down, so the stream is sure to pass the limit.
        const size_t points = NdbStreamReader::kSharedStreamBytes / 24 / 64 + 1;
        for (int i = 0; i < 64; ++i)
            shape->AddChild(Node(10, 20 + i, 30, points));
        OwnerPtr<IGraphicsElementShape> loaded = LoadShape(Store(*shape));
        ASSERT_TRUE(loaded);
        std::vector<std::vector<OwnerPtr<IGraphicsNode>>> perThread(4);
        // Deals the clones out in turn, 16 to each thread, so nodes that were neighbours in the
        // load end up on different threads.
        for (size_t i = 0; i < loaded->GetChildCount(); ++i)
            perThread[i % perThread.size()].push_back(loaded->GetChild(i)->Clone());
        // Drops the loaded tree before the threads start. From here on only the clones hold the
        // blocks, so the last release happens on one of the threads.
        loaded = nullptr;
        std::vector<double> sums(perThread.size(), 0.0);
        std::vector<std::thread> threads;
        // Takes t by value because the loop goes on changing it. Each thread touches only its own
        // entries of sums and perThread, so no lock is needed, and the vectors must not be resized
        // until the threads are joined.
        for (size_t t = 0; t < perThread.size(); ++t)
            threads.emplace_back([&, t] {
                for (const OwnerPtr<IGraphicsNode>& node : perThread[t])
                    for (const Vector3d& p : node->GetPolylinePoints())
                        sums[t] += p.GetX();
                // Frees the nodes inside the thread. Left to the end of the test, they would all
                // be dropped on the main thread.
                perThread[t].clear();
            });
        for (std::thread& thread : threads)
            thread.join();
        double expected = 0;
        for (int i = 0; i < 64; ++i)
            for (const Vector3d& p : Polyline(points, 20 + i))
                expected += p.GetX();
        // Exact comparison works although the order of adding differs: every x is a whole number,
        // and doubles add whole numbers without rounding up to 2^53.
        EXPECT_EQ(sums[0] + sums[1] + sums[2] + sums[3], expected);
    }

    TEST(GraphicsNodeTest, DatabaseFindsAndRewritesIdsInTheWholeTree)
    {
        OwnerPtr<IGraphicsElementShape> shape = Shape();
        NdbElementIdSet ids;
        // Finds every id property in the tree, so element id 10 is included, unlike in the node's
        // own GetReferencedElementIds. The invalid -1 is left out here too.
        NdbDataInterface::GetReferencedElementIds(AsNdb(shape.get()), &ids, nullptr, nullptr);
        EXPECT_EQ(ids, (NdbElementIdSet{ElementId(10), ElementId(20), ElementId(21), ElementId(31), ElementId(32)}));

        // The map goes from old id to new and is applied to all nodes and all id properties. Ids
        // that are not in it stay as they are, such as material 31 below.
        NdbDataInterface::ReplaceElementIds(AsNdb(shape.get()),
                                            {{ElementId(10), ElementId(110)}, {ElementId(32), ElementId(132)}});
        EXPECT_EQ(shape->GetElementId(), ElementId(110));
        EXPECT_EQ(shape->GetChild(1)->GetElementId(), ElementId(110));
        EXPECT_EQ(shape->GetChild(0)->GetChild(0)->GetGraphicsMaterialId(), ElementId(132));
        EXPECT_EQ(shape->GetChild(0)->GetGraphicsMaterialId(), ElementId(31));
    }

    TEST(GraphicsNodeTest, DatabaseCopyIsDeepAndIndependent)
    {
        OwnerPtr<IGraphicsElementShape> shape = Shape();
        // This copy is made by the database's utility and not by the node's Clone, so it is tested
        // separately. It returns the general NdbObject, and the cast moves ownership to the shape.
        OwnerPtr<NdbObject> copied = NdbObjectCopyUtils::CopyObject(AsNdb(shape.get()));
        OwnerPtr<IGraphicsElementShape> copy = TransferOwnershipCast<IGraphicsElementShape>(copied);
        ASSERT_TRUE(copy);
        EXPECT_TRUE(copy->IsEqual(*shape));
        copy->GetChildFw(0)->SetGraphicsStyleId(ElementId(5));
        EXPECT_EQ(shape->GetChild(0)->GetGraphicsStyleId(), ElementId(21));
    }

    // A stored node whose polyline block is not a whole number of points, or not a value.
    TEST(GraphicsNodeTest, MalformedPolylineBlockFailsTheExtractionAndLeavesThePoints)
    {
        const char data[71] = {};
        for (NdbPropertySchemaType kind : {NdbPropertySchemaType::Value, NdbPropertySchemaType::WString})
        {
            // 71 bytes are two points of 24 and 23 bytes over, so the first case fails on length.
            // 48 bytes are exactly two points, so the second fails only because the leaf is a text
            // and not a plain value.
            const uint64_t length = kind == NdbPropertySchemaType::Value ? 71 : 48;
            NdbObjectMemoryModel model;
            NdbObjectMemoryModelGroupNode* object = model.CreateGroupNode(NdbPropertySchemaType::SchematicObject);
            OwnerPtr<IGraphicsNode> node = Made(IGraphicsNode::Create());
            // Takes the class id from a real node, so that the polyline block is the only thing
            // wrong with the object.
            object->SetClassId(ClassId(node->GetClassGuid()));
            object->SetVersion(1);
            NdbObjectMemoryModelGroupNode* points = model.CreateGroupNode(NdbPropertySchemaType::Vector);
            points->SetName(L"PolylinePoints");
            points->AppendChild(model.CreateLeafNode(kind, 9, 1, data, length));
            object->AppendChild(points);

            // Gives the node points before the extraction. They must still be there afterwards: a
            // refused block neither clears nor partly replaces them.
            node->SetPolylinePoints(Polyline(2, 5));
            ReportRecorder reports;
            auto* schematic = QueryObjectAs<NdbObjectSchematic>(AsNdb(node.get()));
            // The extraction fails, so a load of such bytes gives no object.
            EXPECT_FALSE(NdbObjectArchiveHelper::GetSchematicObjectFromMemoryModel(object, *schematic, false, 0));
            EXPECT_EQ(node->GetPolylinePoints(), Polyline(2, 5));
            // One warning for each attempt, with the same text for a bad length and a wrong kind.
            EXPECT_EQ(reports.Warnings(),
                      std::vector<std::wstring>{L"A polyline block is missing, is not a plain value or does not hold "
                                                L"whole points: the polyline is not read"});
        }
    }

    TEST(PlaneTest, HoldsOriginAndNormalAndClones)
    {
        // The normal has length 2 on purpose: it must come back as given, not scaled to a unit
        // vector.
        OwnerPtr<IPlane> plane = Made(IPlane::Create(Vector3d(1, 2, 3), Vector3d(0, 0, 2)));
        EXPECT_EQ(plane->GetNormal(), Vector3d(0, 0, 2));
        OwnerPtr<IPlane> copy = plane->Clone();
        copy->SetOrigin(Vector3d(9, 9, 9));
        EXPECT_EQ(plane->GetOrigin(), Vector3d(1, 2, 3));
        // A plane converts to NdbObject with a plain cast, so this test does without the AsNdb
        // query that the graphics nodes use.
        EXPECT_EQ(QueryObjectAs<IPlane>(static_cast<const NdbObject*>(plane.get())), plane.get());

        OwnerPtr<NdbObject> copied = NdbObjectCopyUtils::CopyObject(plane.get());
        OwnerPtr<IPlane> viaDatabase = TransferOwnershipCast<IPlane>(copied);
        ASSERT_TRUE(viaDatabase);
        EXPECT_EQ(viaDatabase->GetOrigin(), Vector3d(1, 2, 3));
        EXPECT_EQ(viaDatabase->GetNormal(), Vector3d(0, 0, 2));
    }
    // A shape equals its own copy and the copy stored and loaded again, whatever its coordinates
    // hold; coordinates of other values (another NaN, the other infinity) still differ, and 0 and
    // -0 stay equal.
    TEST(GraphicsNodeTest, EqualityComparesCoordinatesSoThatACopyIsAlwaysEqual)
    {
        // Each case is compared in both directions, first with a clone and then with a stored and
        // loaded shape. A NaN is not equal to itself under ==, so comparing coordinates with ==
        // alone would make a shape differ from its own copy.
        for (const NonFiniteCase& c : NonFiniteCases())
        {
            SCOPED_TRACE(c.name);
            const OwnerPtr<IGraphicsElementShape> shape = NonFiniteShape(c, 7);
            const OwnerPtr<IGraphicsNode> clone = shape->Clone();
            ASSERT_TRUE(clone);
            EXPECT_TRUE(shape->IsEqual(*clone));
            EXPECT_TRUE(clone->IsEqual(*shape));
            const OwnerPtr<IGraphicsElementShape> loaded = LoadShape(Store(*shape));
            ASSERT_TRUE(loaded);
            EXPECT_TRUE(loaded->IsEqual(*shape));
            EXPECT_TRUE(shape->IsEqual(*loaded));
        }

        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        struct Pair
        {
            double a;
            double b;
            bool equal;
        };
        // The rows fit one rule: two coordinates are equal if == says so or if their bits are the
        // same. 0 and -0 pass through == although their bits differ, while nan and -nan fail both,
        // since negation changes the sign bit.
        for (const Pair& p : {Pair{0.0, -0.0, true}, Pair{1.0, 1.0, true}, Pair{1.0, 2.0, false},
                              Pair{nan, PayloadNaN(), false}, Pair{nan, -nan, false}, Pair{inf, -inf, false},
                              Pair{nan, 0.0, false}, Pair{inf, inf, true}})
        {
            SCOPED_TRACE(std::to_string(p.a) + " and " + std::to_string(p.b));
            OwnerPtr<IGraphicsNode> a = Made(IGraphicsNode::Create());
            // Only the y of the second point differs between the two nodes, so the result depends
            // on that pair alone and the comparison has to look beyond the first point.
            a->SetPolylinePoints({Vector3d(1, 2, 3), Vector3d(4, p.a, 6)});
            OwnerPtr<IGraphicsNode> b = Made(IGraphicsNode::Create());
            b->SetPolylinePoints({Vector3d(1, 2, 3), Vector3d(4, p.b, 6)});
            EXPECT_EQ(a->IsEqual(*b), p.equal);
            EXPECT_EQ(b->IsEqual(*a), p.equal);
        }
    }
}
