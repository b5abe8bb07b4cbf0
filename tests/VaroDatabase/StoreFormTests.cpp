// Containers the engine writes itself from their elements (vectors of plain values and of
// owners): each container's block in a stored object is byte for byte what the container's own
// Serialize writes at the same place, for empty, one-element and longer containers, empty
// owners and owned objects that are not schematic; and errors read as they do through Serialize.

#include "ContainerTestClasses.h"
#include "IDbObjectArchiveUtils.h"
#include "Made.h"
#include "NdbCustomUpgraderPropertyUtils.h"
#include "NdbPropertySerializeUtils.h"
#include "ReportRecorder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace varo
{
    namespace test
    {
        // One property of every container kind the engine writes itself, and one it does not
        // (records held by value), in a row.
        class FormHolder : public ContainerRecordBase
        {
            VARO_DECLARE_DB_CLASS(varo::test::FormHolder, varo::test::ContainerRecordBase,
                                  "7F8091A2 - B3C4 - 45D6 - E7F8 - 091A2B3C4D5E")
            VARO_DB_VECTOR_PROPERTY(double, Doubles)
            VARO_DB_VECTOR_PROPERTY(int32_t, Ints)
            VARO_DB_VECTOR_PROPERTY(OwnerPtr<TaggedRecord>, Owned)
            VARO_DB_VECTOR_PROPERTY(OwnerPtr<IGraphicsElementShape>, Shapes)
            VARO_DB_VECTOR_PROPERTY(CategoryRecord, Categories)
            VARO_END_DB_PROPERTIES()

        public:
            std::vector<double>& Doubles() { return GetDoublesFW__(); }
            std::vector<int32_t>& Ints() { return GetIntsFW__(); }
            std::vector<OwnerPtr<TaggedRecord>>& Owned() { return GetOwnedFW__(); }
            std::vector<OwnerPtr<IGraphicsElementShape>>& Shapes() { return GetShapesFW__(); }
            std::vector<CategoryRecord>& Categories() { return GetCategoriesFW__(); }
            // The containers in property order.
            std::vector<const NdbObjectContainer*> Containers() const
            {
                return {&GetDoublesAsNdbVector__(), &GetIntsAsNdbVector__(), &GetOwnedAsNdbVector__(),
                        &GetShapesAsNdbVector__(), &GetCategoriesAsNdbVector__()};
            }
        };

        VARO_DEFINE_DB_CLASS(FormHolder, ContainerTestModuleName(), ContainerTestModuleGroup())

        namespace
        {
            const struct FormTestRegistration
            {
                FormTestRegistration() { FormHolder::AddNdbSchema(); }
            } s_formTestRegistration;

            // The stored stream's object block: header (5 bytes), class index (1 byte), then the
            // property blocks, up to the dictionary.
            constexpr size_t kFirstPropertyAt = 24 + 5 + 1;

            uint64_t DictionaryOffset(const std::vector<char>& bytes)
            {
                uint64_t offset = 0;
                for (int i = 0; i < 8; ++i)
                    offset |= uint64_t(static_cast<unsigned char>(bytes[8 + i])) << (8 * i);
                return offset;
            }

            // The block container's Serialize writes for it as a property at offset at of the
            // stream of holder: the archive first writes the whole holder, so that its classes
            // have the indices of the stored stream, then the block over it from at on (aligned
            // values depend on where they lie).
            std::vector<char> SerializedBlock(const FormHolder& holder, const NdbObjectContainer& container, size_t at)
            {
                OwnerPtr<IDbObjectArchive> archive = Made(NdbCustomUpgraderPropertyUtils::CreateNdbObjectArchive());
                NdbPropertySerializeUtils::SerializeSchematicObject(holder, *archive, NdbSerializeCallback());
                IIODevice* pDevice = archive->GetIOStream().GetDevice();
                const std::vector<char> filler(at, 0);
                EXPECT_TRUE(pDevice->Seek(0) && archive->GetIOStream().WriteBytes(filler.data(), filler.size()));
                const NdbPropertySerializeUtils::BlockHandle handle =
                    NdbPropertySerializeUtils::SerializeBlockHeaderPlaceholder(*archive);
                const uint64_t body = container.Serialize(*archive, NdbSerializeCallback());
                const uint64_t size =
                    NdbPropertySerializeUtils::FillBackBlockHeader(handle, container.GetSchemaType(), body, *archive);
                EXPECT_TRUE(archive->IsOk()) << Utf8::Narrow(archive->GetError());
                std::vector<char> block(static_cast<size_t>(size));
                EXPECT_TRUE(pDevice->Seek(at) && pDevice->Read(block.data(), block.size()));
                return block;
            }

            // Every container block of the stored holder against its Serialize at the same place.
            void ExpectBlocksAsSerialized(const FormHolder& holder)
            {
                std::vector<char> bytes;
                std::wstring error;
                ASSERT_TRUE(IDbObjectArchiveUtils::StoreDbObject(&holder, bytes, error)) << Utf8::Narrow(error);
                size_t at = kFirstPropertyAt;
                for (const NdbObjectContainer* pContainer : holder.Containers())
                {
                    SCOPED_TRACE(at);
                    const std::vector<char> expected = SerializedBlock(holder, *pContainer, at);
                    ASSERT_LE(at + expected.size(), bytes.size());
                    EXPECT_EQ(std::vector<char>(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                                bytes.begin() + static_cast<std::ptrdiff_t>(at + expected.size())),
                              expected);
                    at += expected.size();
                }
                EXPECT_EQ(at, DictionaryOffset(bytes));

                // And it loads back.
                bool ok = false;
                OwnerPtr<IDbObject> loaded = IDbObjectArchiveUtils::LoadDbObject(bytes.data(), bytes.size(), ok, error);
                EXPECT_TRUE(ok) << Utf8::Narrow(error);
            }

            struct FormCase
            {
                const char* name;
                std::function<void(FormHolder&)> fill;
            };

            TEST(StoreFormTest, ContainersAreWrittenAsTheirSerializeWritesThem)
            {
                const FormCase cases[] = {
                    {"all empty", [](FormHolder&) {}},
                    {"one of each",
                     [](FormHolder& h)
                     {
                         h.Doubles() = {-0.0};
                         h.Ints() = {-2};
                         h.Owned().emplace_back(new TaggedRecord(L"a", 7));
                         h.Shapes().emplace_back(new TestElementShape(3, L"s"));
                         h.Categories() = {CategoryRecord(GUID{}, L"c", 1)};
                     }},
                    {"longer, with empty owners",
                     [](FormHolder& h)
                     {
                         for (int i = 0; i < 200; ++i)
                         {
                             h.Doubles().push_back(i * 0.25);
                             h.Ints().push_back(-i * 150000);
                         }
                         h.Owned().emplace_back();
                         h.Owned().emplace_back(new TaggedRecord(L"", -1));
                         h.Owned().emplace_back();
                         h.Shapes().emplace_back();
                         h.Shapes().emplace_back(new TestElementShape(INT64_MIN, L"形"));
                         h.Shapes().emplace_back();
                     }},
                };
                for (const FormCase& c : cases)
                {
                    SCOPED_TRACE(c.name);
                    ReportRecorder reports;
                    FormHolder holder;
                    c.fill(holder);
                    ExpectBlocksAsSerialized(holder);
                    EXPECT_TRUE(reports.Warnings().empty());
                }
            }

            TEST(StoreFormTest, AnOwnedObjectThatIsNotSchematicFailsTheStoreAsThroughSerialize)
            {
                ReportRecorder reports;
                FormHolder holder;
                holder.Shapes().emplace_back(new TestElementShape(1, L"kept"));
                holder.Shapes().emplace_back(new PlainShape(2, PlainShape::CloneMode::Copies));
                std::vector<char> bytes;
                std::wstring error;
                EXPECT_FALSE(IDbObjectArchiveUtils::StoreDbObject(&holder, bytes, error));
                EXPECT_TRUE(bytes.empty());
                // The property's path, as the writer gives it for what Serialize writes.
                EXPECT_EQ(error, L"property Shapes: an object of type varo::test::PlainShape (class " +
                                     GuidUtils::ToString(GuidUtils::GetInvalid()) +
                                     L") is not a schematic database object and has no stored form");
            }
        } // namespace
    } // namespace test
} // namespace varo
