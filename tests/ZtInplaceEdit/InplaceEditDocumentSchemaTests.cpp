// The document objects of in-place editing as the object database sees them: registered schemas
// with their property tables, what the module registers at load, class type texts and the
// QueryObject chains through both bases.

#include "../../Db/ZtInplaceEdit/InplaceEditReferenceShapeComponent.h"
#include "IEditModeBehavior.h"
#include "IElementViewShapeComponent.h"
#include "IExternalData.h"
#include "IExternalObject.h"
#include "InplaceEditModeBehavior.h"
#include "InplaceEditModelViewProjectData.h"
#include "InplaceEditProjectReference.h"
#include "InplaceEditProjectStyleMaterialMap.h"
#include "InplaceEditSharedContent.h"
#include "NdbClassSchemaLibraryOfCode.h"
#include "RecordSchemaExpectations.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace varo::test
{
    namespace
    {
        using K = NdbPropertySchemaType;
        // Expected sizes are taken with sizeof instead of being written as numbers, so the tables
        // below follow the pointer width and the container layout of the build that runs them.
        constexpr uint32_t kPointer = sizeof(IElement*);
        constexpr uint32_t kIdMap = sizeof(NdbMap<int64_t, ElementId>);
        constexpr uint32_t kShapeMap = sizeof(NdbMap<std::wstring, OwnerPtr<IGraphicsElementShape>>);

        // Builds the id from the text spelled out in the test and asks the library for the schema
        // filed under it. The lookup therefore does not go through the class's own GetClassId, and
        // a changed id in the class cannot hide itself.
        const NdbClassSchema* Registered(const wchar_t* classIdText)
        {
            return NdbClassSchemaLibraryOfCode::GetInstance()->GetClassSchema(ClassId(classIdText));
        }

        // Each class id reaches this check twice, as literal text for the lookup and as the value
        // the class reports, so the registration and the class must agree on it. The base name and
        // base id are fixed here because all five document objects are expected to derive from
        // NdbObjectSchematic; a class with another base needs its own call to ExpectClassSchema.
        void ExpectDocumentObjectSchema(const wchar_t* classIdText, const ClassId& classId, const wchar_t* className,
                                        const std::vector<ExpectedProperty>& expected)
        {
            ExpectClassSchema(Registered(classIdText), classId, className, L"varo::NdbObjectSchematic",
                              NdbObjectSchematic::GetClassId(), 1, expected);
        }
    }

    TEST(InplaceEditDocumentSchemaTest, EveryDocumentObjectIsRegisteredWithItsTable)
    {
        // The last number of a row is the size of the property: 2 for the uint16_t port, while the
        // map row takes the sizeof value from above.
        ExpectDocumentObjectSchema(L"834A04FF - 6205 - 4864 - B8E4 - D2621BCDF011",
                                   InplaceEditModeBehavior::GetClassId(), L"InplaceEditModeBehavior",
                                   {{L"ProjectIdToReferenceElementIds", L"varo::NdbMap<Int64,ElementId>", K::Map, 0, 0,
                                     kIdMap},
                                    {L"ProjectAppPort", L"uint16_t", K::Value, 4, 1, 2}});
        ExpectDocumentObjectSchema(
            L"DF1B01AF - 18FD - 4D87 - 8572 - 92381B92232A", InplaceEditProjectReference::GetClassId(),
            L"InplaceEditProjectReference",
            {{L"pOwnerElement", L"IElement*", K::RawPointer, 6, 4, kPointer},
             {L"ViewGreps", L"varo::NdbMap<std::wstring,OwnerPtr<IGraphicsElementShape>>", K::Map, 0, 0, kShapeMap}});
        // An empty list is an expectation too: this class is registered but declares no properties
        // of its own, so adding one means adding its row here.
        ExpectDocumentObjectSchema(L"7DDC0828 - EE10 - 4CB8 - A0C9 - 95A2C03724FC",
                                   InplaceEditSpecificShapeComponent::GetClassId(),
                                   L"InplaceEditSpecificShapeComponent", {});
        // StyleMap and MaterialMap share type text, kind and size, so the name is all that tells
        // their two rows apart.
        ExpectDocumentObjectSchema(L"F8DDFE8A - 20E5 - 4539 - 8C6E - ABC64F6A9A19",
                                   InplaceEditProjectStyleMaterialMap::GetClassId(),
                                   L"InplaceEditProjectStyleMaterialMap",
                                   {{L"pOwnerElement", L"IElement*", K::RawPointer, 6, 4, kPointer},
                                    {L"StyleMap", L"varo::NdbMap<Int64,ElementId>", K::Map, 0, 0, kIdMap},
                                    {L"MaterialMap", L"varo::NdbMap<Int64,ElementId>", K::Map, 0, 0, kIdMap}});
        // Both request flags are one-byte Bool values; the end-to-end test relies on them and on
        // the owner pointer after a document has been opened again.
        ExpectDocumentObjectSchema(L"EFE4DF76 - 1707 - 4A74 - B137 - FE1CD68BB813",
                                   InplaceEditModelViewProjectData::GetClassId(), L"InplaceEditModelViewProjectData",
                                   {{L"pOwnerElement", L"IElement*", K::RawPointer, 6, 4, kPointer},
                                    {L"IsRequestingData", L"Bool", K::Value, 3, 1, 1},
                                    {L"IsRequestedData", L"Bool", K::Value, 3, 1, 1}});
    }

    // Pins the number of classes the module registers, which catches a registration that was
    // dropped as well as one that was added without notice. Whoever adds a class to the module has
    // to raise the count.
    TEST(InplaceEditDocumentSchemaTest, LoadRegistersNineteenClassesAndTheEditModeType)
    {
        size_t moduleClasses = 0;
        // The library is one shared instance and the loop walks all its schemas, so the module
        // name is needed to keep classes of other modules out of the sum.
        for (const NdbClassSchema* schema : NdbClassSchemaLibraryOfCode::GetInstance()->GetAllClassSchemas())
            moduleClasses += schema->GetModuleName() == L"ZtInplaceEdit" ? 1 : 0;
        EXPECT_EQ(moduleClasses, 19u);
        EXPECT_EQ(InplaceEditModeBehavior::InplaceEditModeType, L"InplaceEditModeType");
        // The static constant and the answer of an instance are compared with the literal
        // separately, so neither can drift while the other stays right.
        EXPECT_EQ(InplaceEditModeBehavior().GetEditModeType(), L"InplaceEditModeType");
    }

    TEST(InplaceEditDocumentSchemaTest, ClassTypesAreTheQualifiedNames)
    {
        const struct
        {
            const char* classType;
            const char* name;
        } cases[] = {
            {InplaceEditModeBehavior::ClassType(), "varo::InplaceEditModeBehavior"},
            {InplaceEditProjectReference::ClassType(), "varo::InplaceEditProjectReference"},
            {InplaceEditSpecificShapeComponent::ClassType(), "varo::InplaceEditSpecificShapeComponent"},
            {InplaceEditProjectStyleMaterialMap::ClassType(), "varo::InplaceEditProjectStyleMaterialMap"},
            {InplaceEditModelViewProjectData::ClassType(), "varo::InplaceEditModelViewProjectData"},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.name);
            // EXPECT_STREQ compares characters, whereas EXPECT_EQ on the next line compares the
            // two pointers. Both are needed: the text must be right, and ClassType must return the
            // very pointer that the UniqueString lookup gives for that text, since QueryObject
            // depends on equal addresses.
            EXPECT_STREQ(c.classType, c.name);
            EXPECT_EQ(c.classType, UniqueString::Find(c.name, true));
        }
        InplaceEditModeBehavior behavior;
        EXPECT_EQ(behavior.ObjectKind(), InplaceEditModeBehavior::ClassType());
        // Asking through the interface base must reach the same override as asking the object
        // itself, or code holding just the interface would see a different kind.
        EXPECT_EQ(static_cast<const IEditModeBehavior&>(behavior).ObjectKind(), InplaceEditModeBehavior::ClassType());
    }

    // Each class answers for itself, its first base and its interface (with the interface's own
    // bases), through either base, and for nothing else; names are compared by address.
    template <class T, class Interface>
    void ExpectQueryChain(const T& object)
    {
        // With two bases the interface part can lie at another address than the object itself. The
        // expected pointers are therefore formed by conversion from the object, and each query has
        // to return the address that belongs to the type asked for.
        const Interface& asInterface = object;
        const NdbObject& asNdb = object;
        // A null name is a legal question and gets a null answer.
        EXPECT_EQ(object.QueryObject(nullptr), nullptr);
        EXPECT_EQ(object.QueryObject(T::ClassType()), &object);
        EXPECT_EQ(asInterface.QueryObject(T::ClassType()), &object);
        EXPECT_EQ(asNdb.QueryObject(NdbObjectSchematic::ClassType()), static_cast<const NdbObjectSchematic*>(&object));
        EXPECT_EQ(object.QueryObject(NdbObject::ClassType()), &asNdb);
        EXPECT_EQ(object.QueryObject(Interface::ClassType()), &asInterface);
        // The IDbObject expected here is the one reached through the interface, not whichever one
        // the first base may lead to.
        EXPECT_EQ(object.QueryObject(IDbObject::ClassType()), static_cast<const IDbObject*>(&asInterface));
        // Copying the name gives the same characters at a different address. The null answer below
        // shows that callers must pass the pointer from ClassType() and not a text they built
        // themselves.
        const std::string sameText(T::ClassType());
        EXPECT_EQ(object.QueryObject(sameText.c_str()), nullptr);
        // A valid class type from outside the chain must be refused as well, so an implementation
        // that answers any known name would fail.
        EXPECT_EQ(object.QueryObject(InplaceEditSharedElementInfo::ClassType()), nullptr);
    }

    TEST(InplaceEditDocumentSchemaTest, QueryObjectAnswersThroughBothBases)
    {
        {
            SCOPED_TRACE("behaviour");
            // Interface cannot be deduced from the argument, so both types are spelled out. The
            // temporary lives until the call has returned, which keeps the addresses compared
            // inside it valid.
            ExpectQueryChain<InplaceEditModeBehavior, IEditModeBehavior>(InplaceEditModeBehavior());
        }
        {
            SCOPED_TRACE("reference");
            ExpectQueryChain<InplaceEditProjectReference, IExternalObject>(InplaceEditProjectReference());
        }
        {
            SCOPED_TRACE("component");
            ExpectQueryChain<InplaceEditSpecificShapeComponent, IElementViewSpecificShapeComponent>(
                InplaceEditSpecificShapeComponent());
        }
        {
            SCOPED_TRACE("map");
            ExpectQueryChain<InplaceEditProjectStyleMaterialMap, IExternalObject>(InplaceEditProjectStyleMaterialMap());
        }
        {
            SCOPED_TRACE("marker");
            ExpectQueryChain<InplaceEditModelViewProjectData, IExternalData>(InplaceEditModelViewProjectData());
        }
    }

    TEST(InplaceEditDocumentSchemaTest, ClassGuidsComeFromTheClassIds)
    {
        // An instance made without a document must report the same GUID as the static class id.
        EXPECT_EQ(InplaceEditModeBehavior().GetClassGuid(), InplaceEditModeBehavior::GetClassId().GetGuid());
        EXPECT_EQ(InplaceEditProjectReference().GetClassGuid(), InplaceEditProjectReference::GetClassId().GetGuid());
        EXPECT_EQ(InplaceEditSpecificShapeComponent().GetClassGuid(),
                  InplaceEditSpecificShapeComponent::GetClassId().GetGuid());
        EXPECT_EQ(InplaceEditProjectStyleMaterialMap().GetClassGuid(),
                  InplaceEditProjectStyleMaterialMap::GetClassId().GetGuid());
        EXPECT_EQ(InplaceEditModelViewProjectData().GetClassGuid(),
                  InplaceEditModelViewProjectData::GetClassId().GetGuid());
        // For the marker, the clone and serialization behaviours are checked for presence alone;
        // what they do shows in the end-to-end test, where markers are read back from a saved
        // document.
        EXPECT_NE(InplaceEditModelViewProjectData().GetCloneBehavior(), nullptr);
        EXPECT_NE(InplaceEditModelViewProjectData().GetSerializationBehavior(), nullptr);
    }
}
