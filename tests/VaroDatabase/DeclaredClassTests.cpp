// The declaration machinery of persistent classes: schema records, the declaration chain and
// its reports, class type texts and ids, construction and change notices.

#include "ChangeRecorder.h"
#include "DataSchemaPrivate.h"
#include "NdbClassSchemaLibraryOfCode.h"
#include "ReportRecorder.h"
#include "UniIdentity.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

namespace varo
{
    namespace test
    {
        // A function-local static is built on its first use, so the reference is good even during
        // static initialization, when s_registration below already declares a class.
        const std::wstring& TestModuleName()
        {
            static const std::wstring s_name = L"DeclaredClassTests";
            return s_name;
        }
        const GUID& TestModuleGroup()
        {
            static const GUID s_group = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
            return s_group;
        }

        // Has one property for each kind of value the schema test tells apart: integer, floating
        // point, string, element id, nested schematic object and owner pointer. The order here is
        // the order of that test's table, so adding or moving a property means changing both.
        class Sample : public NdbObjectSchematic
        {
            VARO_DECLARE_DB_CLASS(varo::test::Sample, varo::NdbObjectSchematic, "0C5A6E2B - 1D3F - 4A7B - 9C8E - 5F6A7B8C9D0E")
            VARO_DB_PROPERTY(uint16_t, Port)
            VARO_DB_PROPERTY(double, Ratio)
            VARO_DB_PROPERTY(std::wstring, Name)
            VARO_DB_PROPERTY(ElementId, Target)
            VARO_DB_PROPERTY(UniIdentity, Uid)
            VARO_DB_PROPERTY(OwnerPtr<Sample>, Child)
            VARO_END_DB_PROPERTIES()

        public:
            // Goes through the setter, so each construction announces one write while a recorder
            // is listening. Tests that count notices must allow for it, and
            // CreateNdbObjectZeroFillsAndConstructs counts on it.
            Sample() { SetPort__(7); }
            // No constructor sets it, so in a Sample built directly on the stack its value is
            // indeterminate. Read it only on an object that the schema library created.
            int m_notDeclared; // left to the zero fill of CreateNdbObject
            uint16_t Port() const { return GetPort__(); }
        };

        // The protected accessors, for the tests.
        class OpenSample : public Sample
        {
        public:
            using Sample::GetName__;
            using Sample::GetNameFW__;
            using Sample::SetName__;
        };

        // Declared with a name that reaches the class but is not its full name.
        class Misnamed : public NdbObjectSchematic
        {
            // The short name compiles because the class lies inside namespace varo. The test for
            // wrong names expects this argument, letter for letter, inside the assertion text.
            VARO_DECLARE_DB_CLASS(test::Misnamed, varo::NdbObjectSchematic, "7E0B4C1D - 2A3B - 4C5D - 8E9F - 0A1B2C3D4E5F")
            VARO_DB_PROPERTY(int32_t, Count)
            VARO_DB_PROPERTY(std::wstring, Label)
            VARO_END_DB_PROPERTIES()
        };

        // Its id text is malformed, so the schema library refuses it and every property
        // declaration finds no schema.
        class Unregistrable : public NdbObjectSchematic
        {
            // Each of the three properties yields one warning, and the refused registration yields
            // another. Adding a property changes both counts in
            // MissingSchemaWarnsOncePerPropertyAndTheChainGoesOn.
            VARO_DECLARE_DB_CLASS(varo::test::Unregistrable, varo::NdbObjectSchematic, "not a guid")
            VARO_DB_PROPERTY(int32_t, First)
            VARO_DB_PROPERTY(double, Second)
            VARO_DB_PROPERTY(std::wstring, Third)
            VARO_END_DB_PROPERTIES()
        };

        // Puts a plain raw pointer, which asserts, beside an element pointer declared through its
        // own macro, which does not. The integer after them shows that the chain still reaches
        // later properties.
        class HoldsRawPointer : public NdbObjectSchematic
        {
            VARO_DECLARE_DB_CLASS(varo::test::HoldsRawPointer, varo::NdbObjectSchematic, "3B4C5D6E - 7F80 - 4192 - A3B4 - C5D6E7F80910")
            VARO_DB_PROPERTY(Sample*, pSample)
            VARO_DB_ELEMENT_POINTER_PROPERTY(pOwnerElement)
            VARO_DB_PROPERTY(int32_t, After)
            VARO_END_DB_PROPERTIES()
        };

        // The empty case of the declaration chain: it is opened and closed with no property
        // between.
        class NoProperties : public NdbObjectSchematic
        {
            VARO_DECLARE_DB_CLASS(varo::test::NoProperties, varo::NdbObjectSchematic, "5D6E7F80 - 9102 - 4314 - B5C6 - D7E8F9A0B1C2")
            VARO_END_DB_PROPERTIES()
        };

        // The first argument is the bare class name, and the schema test expects exactly that text
        // from GetClassName. OpenSample has no definition of its own; it inherits Sample's static
        // members and so uses Sample's schema.
        VARO_DEFINE_DB_CLASS(Sample, TestModuleName(), TestModuleGroup())
        VARO_DEFINE_DB_CLASS(Misnamed, TestModuleName(), TestModuleGroup())
        VARO_DEFINE_DB_CLASS(Unregistrable, TestModuleName(), TestModuleGroup())
        VARO_DEFINE_DB_CLASS(HoldsRawPointer, TestModuleName(), TestModuleGroup())
        VARO_DEFINE_DB_CLASS(NoProperties, TestModuleName(), TestModuleGroup())

        namespace
        {
            // Registers Sample during static initialization, so the tests can read its schema
            // without declaring it first. The other classes are declared inside their own tests,
            // where a ReportRecorder can already be listening for what the declaration reports. It
            // stands after the class definitions because ordinary statics in one file are
            // initialized in the order of the text.
            const struct Registration
            {
                Registration() { Sample::AddNdbSchema(); }
            } s_registration;

            // Copies the names in the order the schema holds them, so a comparison checks order as
            // well as content. The schema must not be null; callers assert that first.
            std::vector<std::wstring> PropertyNames(const NdbClassSchema* schema)
            {
                std::vector<std::wstring> names;
                for (const NdbPropertySchema& p : schema->GetOwnPropertySchemas())
                    names.push_back(p.GetName());
                return names;
            }
        }

        TEST(DeclaredClassTest, SchemaRecordsEveryPropertyArgumentInDeclarationOrder)
        {
            const NdbClassSchema* schema = Sample::GetStaticClassSchema();
            ASSERT_NE(schema, nullptr);
            // Compares addresses: the library and the class must hand out the same record, not two
            // equal ones.
            EXPECT_EQ(NdbClassSchemaLibraryOfCode::GetInstance()->GetClassSchema(Sample::GetClassId()), schema);
            EXPECT_EQ(schema->GetClassName(), L"Sample");
            EXPECT_EQ(schema->GetParentName(), L"varo::NdbObjectSchematic");
            EXPECT_EQ(schema->GetParentClassId(), NdbObjectSchematic::GetClassId());
            EXPECT_EQ(schema->GetModuleName(), L"DeclaredClassTests");
            EXPECT_EQ(schema->GetModuleGroupGuid(), TestModuleGroup());
            EXPECT_EQ(schema->GetObjectSize(), sizeof(Sample));

            // One row per property of Sample, in declaration order. The type name is the text as
            // written in the declaration, hence the unqualified OwnerPtr<Sample>. Sizes that
            // depend on the library or the build are taken with sizeof rather than written as
            // numbers.
            const struct
            {
                const wchar_t* name;
                const wchar_t* typeName;
                NdbPropertySchemaType type;
                int intOrFloat;
                int intBase;
                uint32_t size;
            } expected[] = {
                {L"Port", L"uint16_t", NdbPropertySchemaType::Value, 4, 1, 2},
                {L"Ratio", L"double", NdbPropertySchemaType::Value, 2, 0, 8},
                {L"Name", L"std::wstring", NdbPropertySchemaType::WString, 0, 0, sizeof(std::wstring)},
                {L"Target", L"ElementId", NdbPropertySchemaType::ElementId, 10, 1, 8},
                {L"Uid", L"UniIdentity", NdbPropertySchemaType::SchematicObject, 0, 0, sizeof(UniIdentity)},
                {L"Child", L"OwnerPtr<Sample>", NdbPropertySchemaType::OwnerPtr, 0, 0, sizeof(OwnerPtr<Sample>)},
            };
            const auto& properties = schema->GetOwnPropertySchemas();
            // Must be an ASSERT: the loop runs over the properties and indexes the table, so an
            // extra property would read past the table's end.
            ASSERT_EQ(properties.size(), std::size(expected));
            // Starting at zero makes the first comparison demand that even Port lies past the very
            // start of the object.
            uint32_t lastOffset = 0;
            for (size_t i = 0; i < properties.size(); ++i)
            {
                const NdbPropertySchema& p = properties[i];
                EXPECT_EQ(p.GetName(), expected[i].name);
                EXPECT_EQ(p.GetTypeName(), expected[i].typeName);
                EXPECT_EQ(p.GetSchemaType(), expected[i].type);
                EXPECT_EQ(p.GetIntOrFloatType(), expected[i].intOrFloat);
                EXPECT_EQ(p.GetIntBaseType(), expected[i].intBase);
                EXPECT_EQ(p.GetValueSize(), expected[i].size);
                EXPECT_EQ(p.GetAttributes(), 273u);
                EXPECT_GT(p.GetOffset(), lastOffset); // members follow the bases, in order
                EXPECT_LE(p.GetOffset() + p.GetValueSize(), sizeof(Sample));
                lastOffset = p.GetOffset();
            }
        }

        // Checks a recorded offset against a real address. The schema was made for Sample but the
        // object is an OpenSample; the offset still fits because OpenSample adds no data and has
        // Sample as its single base.
        TEST(DeclaredClassTest, OffsetsPointAtTheMembers)
        {
            OpenSample sample;
            sample.SetName__(L"偏移");
            const NdbPropertySchema* name = Sample::GetStaticClassSchema()->FindPropertySchema(L"Name");
            ASSERT_NE(name, nullptr);
            const auto* member =
                reinterpret_cast<const std::wstring*>(reinterpret_cast<const char*>(&sample) + name->GetOffset());
            EXPECT_EQ(member, &sample.GetName__());
        }

        // Type texts serve as identities by address, so every route to the text, class, table
        // lookup or object, must give the same pointer.
        TEST(DeclaredClassTest, ClassTypeIsInternedOnceAndStableAcrossThreads)
        {
            const char* type = Sample::ClassType();
            EXPECT_STREQ(type, "varo::test::Sample");
            EXPECT_EQ(type, UniqueString::Find("varo::test::Sample", false));
            // Sized before the threads start, so the storage never moves and each thread writes
            // only its own slot. That needs no lock, as the slots are read only after all the
            // joins.
            std::vector<const char*> seen(8);
            std::vector<std::thread> threads;
            // The index is captured by value because the loop changes it while the threads run.
            for (size_t i = 0; i < seen.size(); ++i)
                threads.emplace_back([&, i] { seen[i] = Sample().ObjectKind(); });
            for (auto& t : threads)
                t.join();
            for (const char* s : seen)
                EXPECT_EQ(s, type);
            // Two calls yield one address, so the id is kept in one place and returned by
            // reference.
            EXPECT_EQ(&Sample::GetClassId(), &Sample::GetClassId());
        }

        TEST(DeclaredClassTest, QueryObjectMatchesByAddressNotByContent)
        {
            Sample sample;
            // Same characters at another address. The query with it must fail, which shows that
            // callers have to pass the pointer from ClassType rather than a text of their own.
            const std::string sameText = "varo::test::Sample";
            EXPECT_EQ(sample.QueryObject(nullptr), nullptr);
            EXPECT_EQ(sample.QueryObject(Sample::ClassType()), &sample);
            EXPECT_EQ(sample.QueryObject(sameText.c_str()), nullptr);
            // The answer is compared with the address of the base asked for, which in general need
            // not equal that of the whole object.
            EXPECT_EQ(sample.QueryObject(NdbObjectSchematic::ClassType()), static_cast<NdbObjectSchematic*>(&sample));
            EXPECT_EQ(sample.QueryObject(NdbObject::ClassType()), static_cast<NdbObject*>(&sample));
            EXPECT_EQ(sample.QueryObject(NdbObjectContainer::ClassType()), nullptr);
        }

        TEST(DeclaredClassTest, CreateNdbObjectZeroFillsAndConstructs)
        {
            // Has to exist before the object does, or the write made in the constructor would go
            // unheard.
            ChangeRecorder changes;
            // The owner pointer holds the object for the whole test; the pointer cast from it
            // below only borrows.
            OwnerPtr<NdbObject> object = NdbClassSchemaLibraryOfCode::GetInstance()->CreateObject(Sample::GetClassId());
            auto* sample = dynamic_cast<Sample*>(object.get());
            ASSERT_NE(sample, nullptr);
            EXPECT_EQ(sample->m_notDeclared, 0);
            // Also proves the order: a zero fill after the constructor would have wiped the 7.
            EXPECT_EQ(sample->Port(), 7);
            EXPECT_EQ(changes.Notices(sample), ChangeRecorder::Writes(1)); // the constructor's one write
            // An id that names no class gives an empty owner pointer.
            EXPECT_TRUE(NdbClassSchemaLibraryOfCode::GetInstance()->CreateObject(ClassId()).IsEmpty());
        }

        // The fill of a new object's room: exactly its Size bytes are zero, whatever was there,
        // for sizes below, at and past a multiple of 16 and past the unrolled sizes.
        template <size_t Size> void ExpectZeroFillOfExactly()
        {
            SCOPED_TRACE(Size);
            constexpr size_t kGuard = 32;
            // The object's bytes are followed by 32 guard bytes. For Size 17 the room is 49 bytes:
            // after the fill, bytes 0 to 16 must be zero and 17 to 48 must still hold 0xAB.
            alignas(16) unsigned char room[Size + kGuard];
            std::memset(room, 0xAB, sizeof room);
            detail::NdbZeroFill<Size>(room);
            // Counts the leading zero bytes, which catches errors both ways. For Size 17, a fill
            // that stopped at 16 would count 16, and one rounded up to 32 would count 32.
            size_t zero = 0;
            while (zero < sizeof room && room[zero] == 0)
                ++zero;
            EXPECT_EQ(zero, Size);
            // Finds stray writes that lie beyond an untouched gap, which the count above cannot
            // see. The ASSERT leaves only this helper, so the remaining sizes are still tried.
            for (size_t i = Size; i < sizeof room; ++i)
                ASSERT_EQ(room[i], 0xAB) << "byte " << i << " past the object";
        }

        // Each size is a separate instantiation of the fill. 24, 216 and 1000 all leave 8 bytes
        // past a multiple of 16 (216 = 13 * 16 + 8), while 15 and 17, like 511 and 513, sit one
        // byte to either side of one.
        TEST(DeclaredClassTest, ZeroFillCoversExactlyTheObject)
        {
            ExpectZeroFillOfExactly<1>();
            ExpectZeroFillOfExactly<8>();
            ExpectZeroFillOfExactly<15>();
            ExpectZeroFillOfExactly<16>();
            ExpectZeroFillOfExactly<17>();
            ExpectZeroFillOfExactly<24>();
            ExpectZeroFillOfExactly<192>();
            ExpectZeroFillOfExactly<216>();
            ExpectZeroFillOfExactly<511>();
            ExpectZeroFillOfExactly<512>();
            ExpectZeroFillOfExactly<513>();
            ExpectZeroFillOfExactly<1000>();
        }

        TEST(DeclaredClassTest, WritesAnnounceThemselvesInOrder)
        {
            // Built before the recorder, so the constructor's write to Port is not among the
            // notices.
            OpenSample sample;
            ChangeRecorder changes;
            sample.SetName__(L"a");
            EXPECT_EQ(changes.Notices(&sample), ChangeRecorder::Writes(1));
            EXPECT_EQ(sample.GetName__(), L"a");

            changes.Clear();
            sample.SetName__(sample.GetName__()); // itself: nothing assigned, all three notices
            EXPECT_EQ(changes.Notices(&sample), ChangeRecorder::Writes(1));
            EXPECT_EQ(sample.GetName__(), L"a");

            changes.Clear();
            // The notices go out before the reference is handed over. The assignment then happens
            // in the caller, where the accessor can no longer see it, so nothing announces its
            // completion.
            sample.GetNameFW__() = L"b"; // for write: no post-change notice
            EXPECT_EQ(changes.Notices(&sample), (std::vector<Notice>{Notice::Validate, Notice::PreChange}));
            EXPECT_EQ(sample.GetName__(), L"b");

            // Its constructor writes Port while the recorder is listening; the Clear that follows
            // drops those notices.
            OpenSample other;
            changes.Clear();
            OpenSample moved(std::move(sample));
            other = std::move(moved);
            // Looks at the entries of all objects, so neither the source nor the target of either
            // move may have announced anything.
            EXPECT_TRUE(changes.Entries().empty());
        }

        TEST(DeclaredClassTest, SeveralObserversHearTheSameNoticesWithoutForwarding)
        {
            OpenSample sample;
            ChangeRecorder single;
            auto first = std::make_unique<ChangeRecorder>(ChangeRecorder::Slot::Added);
            ChangeRecorder second(ChangeRecorder::Slot::Added);
            // The recorder already added itself on construction, so this second attempt is
            // refused.
            EXPECT_FALSE(NdbDataChangeUtils::AddObserver(&second)); // once only
            EXPECT_FALSE(NdbDataChangeUtils::AddObserver(nullptr));
            sample.SetName__(L"a");
            sample.GetNameFW__() = L"b";
            // Three notices from the setter, then two from the access for write.
            const std::vector<Notice> expected{Notice::Validate, Notice::PreChange, Notice::PostChange,
                                               Notice::Validate, Notice::PreChange};
            for (const ChangeRecorder* pRecorder : {&single, first.get(), &second})
                EXPECT_EQ(pRecorder->Notices(&sample), expected);

            first.reset(); // removes itself; the others go on
            EXPECT_FALSE(NdbDataChangeUtils::RemoveObserver(nullptr));
            sample.SetName__(L"c");
            // Five notices from before plus the three of this one setter call, eight in all.
            EXPECT_EQ(second.Notices(&sample).size(), expected.size() + 3);
            // The full lists can be compared because nothing was written between the construction
            // of the two recorders.
            EXPECT_EQ(single.Entries(), second.Entries());
        }

        TEST(DeclaredClassTest, AddedObserversAreBounded)
        {
            std::vector<std::unique_ptr<ChangeRecorder>> recorders;
            for (size_t i = 0; i < NdbDataChangeUtils::kMaxAddedObservers; ++i)
                recorders.push_back(std::make_unique<ChangeRecorder>(ChangeRecorder::Slot::Added));
            // Uses the single slot, so it takes none of the bounded places and can be offered as
            // the one too many.
            ChangeRecorder extra(ChangeRecorder::Slot::Single);
            EXPECT_FALSE(NdbDataChangeUtils::AddObserver(&extra)); // full
            // Destroying the last recorder removes it from the added observers and frees one place
            // for extra.
            recorders.pop_back();
            EXPECT_TRUE(NdbDataChangeUtils::AddObserver(&extra));
            // Taken out by hand, so that the next removal finds nothing and no added entry points
            // at extra after the test.
            EXPECT_TRUE(NdbDataChangeUtils::RemoveObserver(&extra));
            EXPECT_FALSE(NdbDataChangeUtils::RemoveObserver(&extra));
        }

        TEST(DeclaredClassTest, WrongFullNameAssertsOnceAndStillRegisters)
        {
            // Must be listening before AddNdbSchema, since the assertion is raised while the class
            // is being declared.
            ReportRecorder reports;
            Misnamed::AddNdbSchema();
            // The whole list is compared, so a second assertion, for instance one per property,
            // would fail here.
            EXPECT_EQ(reports.Assertions(),
                      std::vector<std::wstring>{L"!\"Please declare \"\"test::Misnamed\"\" with full namespace\""});
            ASSERT_NE(Misnamed::GetStaticClassSchema(), nullptr);
            EXPECT_EQ(PropertyNames(Misnamed::GetStaticClassSchema()), (std::vector<std::wstring>{L"Count", L"Label"}));
            EXPECT_TRUE(reports.Warnings().empty());
        }

        TEST(DeclaredClassTest, MissingSchemaWarnsOncePerPropertyAndTheChainGoesOn)
        {
            ReportRecorder reports;
            // Asking for the id first draws out the assertion about its text, and Clear then drops
            // it. What remains to be recorded is only what the declaration itself reports.
            EXPECT_TRUE(Unregistrable::GetClassId().IsEmpty()); // malformed id text: asserted, empty
            reports.Clear();
            Unregistrable::AddNdbSchema();
            EXPECT_EQ(Unregistrable::GetStaticClassSchema(), nullptr);
            std::vector<std::wstring> warnings = reports.Warnings();
            // An ASSERT, because the next check steps past the first warning and needs it to be
            // there.
            ASSERT_EQ(warnings.size(), 4u); // the refused registration, then one per property
            EXPECT_EQ(std::vector<std::wstring>(warnings.begin() + 1, warnings.end()),
                      std::vector<std::wstring>(3, L"pClassSchema是空？"));
            // Starts at 1 to skip the refused registration; every later report must come from the
            // property step of the chain.
            for (size_t i = 1; i < reports.Reports().size(); ++i)
                EXPECT_EQ(reports.Reports()[i].function, "varo::InferTypeAndAddPropertySchema");
        }

        TEST(DeclaredClassTest, RawPointerPropertyAssertsButElementPointersDoNot)
        {
            ReportRecorder reports;
            HoldsRawPointer::AddNdbSchema();
            // Exactly one assertion for two pointer properties: pSample raises it, pOwnerElement
            // does not.
            EXPECT_EQ(reports.Assertions(),
                      std::vector<std::wstring>{
                          L"!\"Raw pointer as property who supports archive must be only varo::IDocument* or IElement*\""});
            const NdbClassSchema* schema = HoldsRawPointer::GetStaticClassSchema();
            ASSERT_NE(schema, nullptr);
            // The assertion only reports; pSample is recorded all the same, in its place.
            EXPECT_EQ(PropertyNames(schema), (std::vector<std::wstring>{L"pSample", L"pOwnerElement", L"After"}));
            const NdbPropertySchema* owner = schema->FindPropertySchema(L"pOwnerElement");
            // The declaration gives only the member's name, so this type text is supplied by the
            // macro.
            EXPECT_EQ(owner->GetTypeName(), L"IElement*");
            EXPECT_EQ(owner->GetSchemaType(), NdbPropertySchemaType::RawPointer);
            EXPECT_EQ(owner->GetIntOrFloatType(), 6);
            EXPECT_EQ(owner->GetIntBaseType(), 4);
            EXPECT_EQ(schema->FindPropertySchema(L"pSample")->GetTypeName(), L"Sample*");
        }

        // No properties still means a schema, only an empty one, unlike the null that
        // Unregistrable is left with.
        TEST(DeclaredClassTest, ClassWithoutPropertiesRegistersAnEmptySchema)
        {
            NoProperties::AddNdbSchema();
            ASSERT_NE(NoProperties::GetStaticClassSchema(), nullptr);
            EXPECT_TRUE(NoProperties::GetStaticClassSchema()->GetOwnPropertySchemas().empty());
        }

        TEST(DeclaredClassTest, UniIdentityIsAValueRecordOfOneGuid)
        {
            const GUID guid = {0xAABBCCDD, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
            const UniIdentity uid(guid);
            UniIdentity copy = uid;
            EXPECT_EQ(copy, uid);
            EXPECT_TRUE(uid.IsValid());
            EXPECT_FALSE(UniIdentity().IsValid());
            // A default-constructed identity is the same value as the shared invalid one, so
            // either can be used to test for no identity.
            EXPECT_EQ(UniIdentity(), UniIdentity::InvalidUid);
            EXPECT_TRUE(UniIdentity() < uid);
            // Nothing in this test declares UniIdentity; its schema must already be registered by
            // the time the test runs.
            const NdbClassSchema* schema = UniIdentity::GetStaticClassSchema();
            ASSERT_NE(schema, nullptr);
            EXPECT_EQ(PropertyNames(schema), std::vector<std::wstring>{L"Guid"});
            EXPECT_EQ(schema->FindPropertySchema(L"Guid")->GetTypeName(), L"Guid");
        }
    }
}
