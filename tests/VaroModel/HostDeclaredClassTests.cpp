// Classes a host declares with the platform's macros: a second base's interface answers through
// QueryObject, a class may live in any namespace (an anonymous one included), and a class defined
// wholly in a header works from several source files and in a saved document.

#include "DocumentDoubles.h"
#include "HeaderOnlyHostClasses.h"
#include "IDocument.h"
#include "IEditMode.h"
#include "IGenericElement.h"
#include "Made.h"
#include "ReportRecorder.h"
#include "Utf8.h"

#include <gtest/gtest.h>

namespace varo::test
{
    namespace
    {
        // Declared in an anonymous namespace, which its declared name leaves out.
        class LocalRecord final : public NdbObjectSchematic, public IDbObject
        {
            // Both bases can answer a query, so this declaration is paired with the macro line in
            // the public section below. Nested has a single base, uses the plain declaration and
            // has no such line.
            VARO_DECLARE_DB_CLASS_NO_QUERY(varo::test::LocalRecord, varo::NdbObjectSchematic,
                                           "4057A990 - 0000 - 4000 - 8000 - 000000000004")
            VARO_DB_PROPERTY(int32_t, Count)
            VARO_END_DB_PROPERTIES()

        public:
            VARO_DB_OBJECT_ON_SCHEMATIC_AND_IDBOBJECT()
        };

        namespace inner
        {
            namespace
            {
                // Nested sits inside two unnamed namespaces, one around inner and one within it.
                // The declared name skips both and keeps only varo::test::inner.
                class Nested final : public NdbObjectSchematic
                {
                    VARO_DECLARE_DB_CLASS(varo::test::inner::Nested, varo::NdbObjectSchematic,
                                          "4057A990 - 0000 - 4000 - 8000 - 000000000005")
                    VARO_END_DB_PROPERTIES()
                };
            } // namespace
        }     // namespace inner

        // A wrong name is still refused inside an anonymous namespace.
        class LocalMisnamed final : public NdbObjectSchematic
        {
            // The leading varo:: is missing here, so AddNdbSchema reports an assertion for this
            // class. That is why RegistrationAssertions leaves it out: its list is expected to be
            // empty.
            VARO_DECLARE_DB_CLASS(test::LocalMisnamed, varo::NdbObjectSchematic,
                                  "4057A990 - 0000 - 4000 - 8000 - 000000000006")
            VARO_END_DB_PROPERTIES()
        };

        VARO_DEFINE_DB_CLASS(LocalRecord, hostapp::HostModuleName(), hostapp::HostModuleGroup())
        VARO_DEFINE_DB_CLASS(inner::Nested, hostapp::HostModuleName(), hostapp::HostModuleGroup())
        VARO_DEFINE_DB_CLASS(LocalMisnamed, hostapp::HostModuleName(), hostapp::HostModuleGroup())

        // Registers the host classes once for the program, and says what it reported.
        const std::vector<std::wstring>& RegistrationAssertions()
        {
            // A static local runs the lambda on the first call only. Every later call returns the
            // same list without registering again.
            static const std::vector<std::wstring> s_assertions = []
            {
                ReportRecorder reports;
                hostapp::HostExternalObject::AddNdbSchema();
                hostapp::HostBehavior::AddNdbSchema();
                LocalRecord::AddNdbSchema();
                inner::Nested::AddNdbSchema();
                // The lambda's deduced return type is a value, so the list outlives the recorder,
                // which is destroyed on return.
                return reports.Assertions();
            }();
            return s_assertions;
        }

        // The static_cast yields the address of the T part inside the object, which for a second
        // base normally differs from the object's own address. An answer that is null or not
        // adjusted to that base therefore fails. T must be the object's own class or one of its
        // bases for the cast to compile, so the tests for refused interfaces call QueryObjectAs
        // directly.
        template <class T, class O> bool AnswersAs(const O& object)
        {
            return QueryObjectAs<T>(&object) == static_cast<const T*>(&object);
        }
    } // namespace

    TEST(HostDeclaredClassTest, QueryObjectAnswersForTheSecondBaseInterface)
    {
        // Each test makes this call itself, because a filter or shuffle can make any one of them
        // the first to run.
        RegistrationAssertions();
        hostapp::HostExternalObject object;
        EXPECT_TRUE(AnswersAs<hostapp::HostExternalObject>(object));
        EXPECT_TRUE(AnswersAs<NdbObjectSchematic>(object));
        EXPECT_TRUE(AnswersAs<IExternalObject>(object));
        EXPECT_TRUE(AnswersAs<IDbObject>(object));
        EXPECT_EQ(QueryObjectAs<IExternalData>(&object), nullptr);
        EXPECT_EQ(object.QueryObject(nullptr), nullptr);

        hostapp::HostBehavior behavior; // its second base named
        EXPECT_TRUE(AnswersAs<IEditModeBehavior>(behavior));
        EXPECT_TRUE(AnswersAs<IDbObject>(behavior));
        EXPECT_EQ(QueryObjectAs<IExternalObject>(&behavior), nullptr);

        LocalRecord record; // on IDbObject itself
        EXPECT_TRUE(AnswersAs<IDbObject>(record));
        EXPECT_TRUE(AnswersAs<LocalRecord>(record));
        EXPECT_EQ(QueryObjectAs<IExternalObject>(&record), nullptr);

        // The platform's own test doubles use the same line.
        OwnerPtr<IExternalObject> recording = RecordingExternalObject::Make(L"r");
        // This query starts from an interface pointer instead of the concrete class, and must lead
        // back to the same address.
        EXPECT_EQ(QueryObjectAs<IExternalObject>(recording.get()), recording.get());
    }

    TEST(HostDeclaredClassTest, AnonymousNamespacesAreLeftOutOfTheDeclaredName)
    {
        EXPECT_TRUE(RegistrationAssertions().empty());
        EXPECT_NE(LocalRecord::GetStaticClassSchema(), nullptr);
        EXPECT_NE(inner::Nested::GetStaticClassSchema(), nullptr);
        EXPECT_STREQ(LocalRecord::ClassType(), "varo::test::LocalRecord");
        EXPECT_EQ(inner::Nested::ClassShortName(), L"Nested");

        // A fresh recorder catches only the misnamed registration, so the comparison demands
        // exactly one assertion with this text.
        ReportRecorder reports;
        LocalMisnamed::AddNdbSchema();
        EXPECT_EQ(reports.Assertions(),
                  std::vector<std::wstring>{L"!\"Please declare \"\"test::LocalMisnamed\"\" with full namespace\""});
    }

    TEST(HostDeclaredClassTest, AHeaderOnlyClassIsOneClassInEverySourceFile)
    {
        RegistrationAssertions();
        // On two const char pointers EXPECT_EQ compares addresses, not characters. A separate copy
        // of the name in each source file would fail even with equal text.
        EXPECT_EQ(hostapp::HostExternalObjectClassTypeElsewhere(), hostapp::HostExternalObject::ClassType());
        // Checked first because two null schemas would compare equal in the next line.
        ASSERT_NE(hostapp::HostExternalObject::GetStaticClassSchema(), nullptr);
        EXPECT_EQ(hostapp::HostExternalObjectSchemaElsewhere(), hostapp::HostExternalObject::GetStaticClassSchema());
        OwnerPtr<NdbObject> made = hostapp::MakeHostExternalObjectElsewhere();
        EXPECT_NE(QueryObjectAs<IExternalObject>(made.get()), nullptr);
    }

    TEST(HostDeclaredClassTest, HostClassesSaveAndOpenWithTheirDocument)
    {
        RegistrationAssertions();
        // Made after registration, so the final check covers only the work on the documents.
        ReportRecorder reports;
        OwnerPtr<IDocument> doc = Made(IDocument::CreateFamilyDocument(L"Host"));
        // Held by its concrete type so that SetNote can be called. Ownership moves into the
        // element below, and object must not be used after that.
        auto object = OwnerPtr<hostapp::HostExternalObject>(new hostapp::HostExternalObject());
        object->SetNote(L"窗 note");
        const GUID kind = {0x4057A990, 0x0000, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x07}};
        IGenericElement* pElement =
            IGenericElement::Create(doc.get(), OwnerPtr<IExternalObject>(std::move(object)), kind,
                                    ElementCreationOptions::Normal, GuidUtils::GetInvalid(), true);
        ASSERT_NE(pElement, nullptr);
        ASSERT_NE(IEditMode::Create(doc.get(), OwnerPtr<IEditModeBehavior>(new hostapp::HostBehavior())), nullptr);

        std::vector<char> bytes;
        std::wstring error;
        ASSERT_TRUE(doc->SaveToBytes(bytes, error)) << Utf8::Narrow(error);
        OwnerPtr<IDocument> opened = IDocument::OpenFromBytes(bytes.data(), bytes.size(), error);
        ASSERT_TRUE(opened) << Utf8::Narrow(error);
        // The id comes from the element in the first document, which is still alive, and is looked
        // up in the second. The test thus also relies on ids surviving the save.
        const auto* pOpened = QueryObjectAs<IGenericElement>(opened->GetElement(pElement->GetElementId()));
        ASSERT_NE(pOpened, nullptr);
        // Asking for the concrete class shows that loading rebuilt a HostExternalObject, not
        // merely something with its interface.
        const auto* pObject = QueryObjectAs<hostapp::HostExternalObject>(pOpened->GetExternalObject());
        ASSERT_NE(pObject, nullptr);
        EXPECT_EQ(pObject->GetNote(), L"窗 note");
        // The owner must be the element of the opened document, not the one in the document that
        // was saved.
        EXPECT_EQ(pObject->GetOwnerElement(), pOpened);
        // The key is the text HostBehavior returns from GetEditModeType.
        EXPECT_NE(IEditMode::Get(opened.get(), L"host"), nullptr);
        EXPECT_TRUE(reports.Reports().empty());
    }
} // namespace varo::test
