// The schema history of the graphics style info: the registered changes to versions 2, 3 and 4,
// the custom conversion of the smart-colour flags with its failure paths, and style infos stored
// at versions 1, 2 and 3 (by an older build, and as checked-in samples) loading as version 4.

#include "InplaceEditPayloadFixtures.h"
#include "InplaceEditSharedContent.h"
#include "NdbObjectMemoryModel.h"
#include "NdbObjectMemoryModelPropertyAccessor.h"
#include "NdbUpgradeManager.h"
#include "ReportRecorder.h"
#include "StyleInfoHistory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace varo::test
{
    namespace
    {
        using StyleInfo = InplaceEditSharedGraphicsStyleInfo;
        using K = NdbPropertySchemaType;

        // The base is this source file's own directory, taken from __FILE__, so the samples are
        // found whatever the working directory is, as long as the path recorded at compile time
        // still resolves at run time. ExpectFixtureLoads reads and DISABLED_WriteSamples writes
        // through this one function, so both name the same file: version 2 gives
        // fixtures/StyleInfoVersion2.bin beside this source.
        std::string FixturePath(uint32_t version)
        {
            std::string path = __FILE__;
            // The + 1 keeps the separator itself. When the path has no separator, npos + 1 wraps
            // to 0, the whole string is erased and the fixtures directory is taken relative to the
            // working directory.
            path.erase(path.find_last_of("/\\") + 1);
            return path + "fixtures/StyleInfoVersion" + std::to_string(version) + ".bin";
        }

        // A file that cannot be opened is a non-fatal failure and yields an empty vector, so the
        // caller has to stop on empty bytes itself, as ExpectFixtureLoads does.
        std::vector<char> ReadFile(const std::string& path)
        {
            std::ifstream file(path, std::ios::binary);
            EXPECT_TRUE(file.good()) << "missing fixture " << path;
            // istreambuf_iterator takes the characters straight from the buffer. An
            // istream_iterator<char> would skip whitespace by default and so drop bytes such as
            // 0x20 and 0x0A from the binary sample.
            return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }

        // Searches by version number, so the result does not depend on the order in which the
        // manager lists the changes. Null means that no change to that version is registered, and
        // callers check for it before they use the pointer.
        const NdbClassSchemaChange* ChangeTo(uint32_t version)
        {
            for (const NdbClassSchemaChange* change : NdbUpgradeManager::GetInstance()->GetClassSchemaChanges(StyleInfo::GetClassId()))
            {
                if (change->GetVersion() == version)
                    return change;
            }
            return nullptr;
        }

        // Digs the conversion function out of the registered change to version 4, so the tests
        // below call the very function that is registered. When there is none, the test is marked
        // as failed and an empty upgrader is returned; it is static so that the returned reference
        // stays valid after the call.
        const NdbCustomizedUpgrader& Upgrader()
        {
            static const NdbCustomizedUpgrader s_none;
            const NdbClassSchemaChange* change = ChangeTo(4);
            if (change)
            {
                for (const NdbClassSchemaChange::Step& step : change->GetSteps())
                {
                    // A step holds either a property change or an upgrader, and a null
                    // propertyChange marks the second kind. The first such step is taken; the
                    // registration test pins that version 4 has just one.
                    if (!step.propertyChange)
                        return step.upgrader;
                }
            }
            ADD_FAILURE() << "no customised upgrader in the change to version 4";
            return s_none;
        }

        // What a loaded style info holds of the values its old version carried, and what the
        // versions after it added.
        void ExpectUpgraded(const StyleInfo& info, uint32_t storedVersion, const SmartFlags& flags)
        {
            // These seven values belong to no registered change, so they are expected unchanged
            // whichever version was stored.
            EXPECT_EQ(info.GetStyleId(), ElementId(55));
            EXPECT_EQ(PropertyOf<Color>(info, L"Color"), Color(1, 2, 3, 4));
            EXPECT_EQ(PropertyOf<double>(info, L"Transparency"), 0.5);
            EXPECT_EQ(PropertyOf<std::wstring>(info, L"ProjectionLineTypeName"), L"DOT");
            EXPECT_EQ(PropertyOf<Color>(info, L"SectionLineColor"), Color(9, 10, 11, 12));
            EXPECT_EQ(PropertyOf<std::wstring>(info, L"SectionFaceHatchPattern"), L"SOLID");
            EXPECT_EQ(PropertyOf<double>(info, L"SectionFaceHatchRotation"), 90.0);

            // Both properties came with version 2. A version-1 record has no value for them, so
            // the loaded object must show the defaults 1.0 and false, while records of version 2
            // or 3 must bring 6.5 and true.
            const bool v2 = storedVersion >= 2;
            EXPECT_EQ(PropertyOf<double>(info, L"ProjectionFaceHatchLineWidth"), v2 ? 6.5 : 1.0);
            EXPECT_EQ(bool(PropertyOf<Bool>(info, L"IsProjectionLineColorAlphaEnabled")), v2);

            // The values stored at version 3 all differ from the defaults, so a value lost on the
            // way cannot pass unnoticed. The pixel-mode flags are therefore the other way round:
            // they default to true, and the version-3 records carry false.
            const bool v3 = storedVersion >= 3;
            EXPECT_EQ(bool(PropertyOf<Bool>(info, L"IsProjectionLineWidthModePixel")), !v3);
            EXPECT_EQ(bool(PropertyOf<Bool>(info, L"IsSectionLineWidthModePixel")), !v3);
            EXPECT_EQ(bool(PropertyOf<Bool>(info, L"IsHiddenLineWidthModePixel")), !v3);
            EXPECT_EQ(PropertyOf<double>(info, L"ProjectionLineTypeScale"), v3 ? 7.5 : 1.0);
            EXPECT_EQ(PropertyOf<double>(info, L"SectionLineTypeScale"), v3 ? 8.5 : 1.0);
            EXPECT_EQ(PropertyOf<Color>(info, L"HiddenLineColor"), v3 ? Color(21, 22, 23, 24) : Color::Black);
            EXPECT_EQ(PropertyOf<double>(info, L"HiddenLineWidth"), v3 ? 9.5 : 0.0);
            EXPECT_EQ(PropertyOf<std::wstring>(info, L"HiddenLineTypeName"), v3 ? L"HIDDEN" : L"DASHED");
            EXPECT_EQ(PropertyOf<double>(info, L"HiddenLineTypeScale"), v3 ? 10.5 : 1.0);

            // A true flag becomes value 2; a false one leaves the value a new record has (0).
            auto mode = [](bool flag) { return flag ? static_cast<SmartColorMode>(2) : SmartColorMode::Disabled; };
            // The hidden flag exists only from version 3 on, hence v3 && flags.hidden. With the
            // flags {true, false, true}, a version-1 or version-2 record is expected to give the
            // modes 2, 0, 0, and a version-3 record 2, 0, 2.
            EXPECT_EQ(PropertyOf<SmartColorMode>(info, L"ProjectionLineColorSmart"), mode(flags.projection));
            EXPECT_EQ(PropertyOf<SmartColorMode>(info, L"SectionLineColorSmart"), mode(flags.section));
            EXPECT_EQ(PropertyOf<SmartColorMode>(info, L"HiddenLineColorSmart"), mode(v3 && flags.hidden));
            for (const wchar_t* removed : {L"IsProjectionLineColorSmart", L"IsSectionLineColorSmart",
                                           L"IsHiddenLineColorSmart"})
                EXPECT_EQ(info.GetClassSchema()->FindPropertySchema(removed), nullptr);
        }

        // Old is one of the historical style info types; its kVersion tells ExpectUpgraded which
        // values the record could carry. The recorder is created before the bytes are stored and
        // loaded, so a warning from either step fails the check. ASSERT_TRUE leaves only this
        // helper, which is enough to keep the null pointer from being dereferenced.
        template <class Old>
        void ExpectOldVersionLoads(const SmartFlags& flags)
        {
            ReportRecorder reports;
            OwnerPtr<StyleInfo> info = LoadedAs<StyleInfo>(StoreOldStyleInfo<Old>(flags));
            ASSERT_TRUE(info);
            ExpectUpgraded(*info, Old::kVersion, flags);
            EXPECT_TRUE(reports.Warnings().empty());
        }

        // Memory models for the upgrader: an old object node with the given flags, and a new one.
        struct UpgraderModels
        {
            // The model creates the nodes, and the two raw pointers below refer to them, so they
            // may be used only while this struct is alive.
            NdbObjectMemoryModel model;
            NdbObjectMemoryModelGroupNode* oldObject = nullptr;
            NdbObjectMemoryModelGroupNode* newObject = nullptr;

            // The list of flags decides which flag nodes exist at all: a name left out gives an
            // old object without that property, which is how the failure cases are built. The mode
            // nodes are appended whatever newClass is, so a case with another class is refused
            // because of its class id and not because a node is absent.
            UpgraderModels(const std::vector<std::pair<const wchar_t*, bool>>& flags, const ClassId& newClass)
            {
                oldObject = model.CreateGroupNode(K::SchematicObject);
                oldObject->SetClassId(StyleInfo::GetClassId());
                oldObject->SetVersion(3);
                for (const auto& flag : flags)
                {
                    // The node is laid out as the schema describes a flag: a plain value of one
                    // byte with the type numbers 3 and 1, the same numbers the registration test
                    // expects for IsHiddenLineColorSmart.
                    const char byte = flag.second ? 1 : 0;
                    NdbObjectMemoryModelFixedLengthNode* node = model.CreateFixedLengthNode(K::Value, 3, 1, &byte, 1);
                    node->SetName(flag.first);
                    oldObject->AppendChild(node);
                }
                newObject = model.CreateGroupNode(K::SchematicObject);
                newObject->SetClassId(newClass);
                newObject->SetVersion(4);
                // The modes start at 0, so a mode the upgrader never reaches reads back as 0. The
                // array itself ends with the constructor, which is why the nodes get the result of
                // CopyData and not its address.
                const char zero[4] = {};
                for (const wchar_t* name : {L"ProjectionLineColorSmart", L"SectionLineColorSmart", L"HiddenLineColorSmart"})
                {
                    NdbObjectMemoryModelLeafNode* node =
                        model.CreateLeafNode(K::Value, 9, 1, model.CopyData(zero, 4), 4);
                    node->SetName(name);
                    newObject->AppendChild(node);
                }
            }

            // Reads the raw 32-bit number and not the enum, so the tests compare what was written
            // into the node. The check of found matters because an absent property could otherwise
            // pass for a mode that is still 0.
            int32_t Mode(const wchar_t* name) const
            {
                bool found = false;
                const int32_t value = NdbObjectMemoryModelPropertyAccessor<int32_t>::GetProperty(newObject, name, found);
                EXPECT_TRUE(found);
                return value;
            }
        };
    }

    // Step i is compared with entry i, so the order of registration is pinned as well as the
    // content. In version 4 the three modes are added first, the upgrader step that fills them
    // follows, and the three old flags are deleted last.
    TEST(StyleInfoUpgradeTest, ChangesAreRegisteredEntryByEntry)
    {
        struct Entry
        {
            NdbPropertyChangeKind kind; // Add or Delete; an upgrader step when name is null
            const wchar_t* name;
            K schemaType;
            uint32_t size;
            int intOrFloat;
            int intBase;
        };
        const auto add = [](const wchar_t* name, K type, uint32_t size, int iof, int ib) {
            return Entry{NdbPropertyChangeKind::Add, name, type, size, iof, ib};
        };
        const auto del = [](const wchar_t* name) { return Entry{NdbPropertyChangeKind::Delete, name, K::Invalid, 0, 0, 0}; };
        const Entry upgrader{NdbPropertyChangeKind::Add, nullptr, K::Invalid, 0, 0, 0};
        // The size of a text property is that of the string object, which differs between standard
        // libraries, so it is computed here and not written as a number.
        const uint32_t text = sizeof(std::wstring);
        const std::vector<std::vector<Entry>> expected = {
            {add(L"ProjectionFaceHatchLineWidth", K::Value, 8, 2, 0),
             add(L"IsProjectionLineColorAlphaEnabled", K::Value, 1, 3, 1)},
            {add(L"IsProjectionLineWidthModePixel", K::Value, 1, 3, 1), add(L"ProjectionLineTypeScale", K::Value, 8, 2, 0),
             add(L"IsSectionLineWidthModePixel", K::Value, 1, 3, 1), add(L"SectionLineTypeScale", K::Value, 8, 2, 0),
             add(L"HiddenLineColor", K::Value, 4, 9, 1), add(L"IsHiddenLineColorSmart", K::Value, 1, 3, 1),
             add(L"HiddenLineWidth", K::Value, 8, 2, 0), add(L"IsHiddenLineWidthModePixel", K::Value, 1, 3, 1),
             add(L"HiddenLineTypeName", K::WString, text, 0, 0), add(L"HiddenLineTypeScale", K::Value, 8, 2, 0)},
            {add(L"ProjectionLineColorSmart", K::Value, 4, 9, 1), add(L"SectionLineColorSmart", K::Value, 4, 9, 1),
             add(L"HiddenLineColorSmart", K::Value, 4, 9, 1), upgrader, del(L"IsProjectionLineColorSmart"),
             del(L"IsSectionLineColorSmart"), del(L"IsHiddenLineColorSmart")},
        };
        // The exact count catches a change registered for a further version, which the loop over 2
        // to 4 would not visit.
        EXPECT_EQ(NdbUpgradeManager::GetInstance()->GetClassSchemaChanges(StyleInfo::GetClassId()).size(), 3u);
        for (uint32_t version = 2; version <= 4; ++version)
        {
            SCOPED_TRACE(version);
            const NdbClassSchemaChange* change = ChangeTo(version);
            ASSERT_NE(change, nullptr);
            // The table starts at version 2: expected[0] describes version 2 and expected[2]
            // version 4.
            const std::vector<Entry>& entries = expected[version - 2];
            // This has to stop the test on a difference, because the loop indexes the registered
            // steps by the length of the expected list.
            ASSERT_EQ(change->GetSteps().size(), entries.size());
            for (size_t i = 0; i < entries.size(); ++i)
            {
                SCOPED_TRACE(i);
                const NdbClassSchemaChange::Step& step = change->GetSteps()[i];
                if (!entries[i].name)
                {
                    EXPECT_EQ(step.propertyChange, nullptr);
                    EXPECT_TRUE(bool(step.upgrader));
                    continue;
                }
                ASSERT_NE(step.propertyChange, nullptr);
                EXPECT_EQ(step.propertyChange->GetKind(), entries[i].kind);
                EXPECT_EQ(step.propertyChange->GetPropertyName(), entries[i].name);
                // QueryObject gives null for a Delete, and the next check compares that with the
                // expected kind before the loop moves on. An Add entry whose step is not an
                // NdbAddPropertyChange therefore fails and is not merely skipped.
                const auto* added = static_cast<const NdbAddPropertyChange*>(
                    step.propertyChange->QueryObject(NdbAddPropertyChange::ClassType()));
                EXPECT_EQ(added != nullptr, entries[i].kind == NdbPropertyChangeKind::Add);
                if (!added)
                    continue;
                EXPECT_TRUE(added->GetValueClassId().IsEmpty());
                EXPECT_EQ(added->GetClassId(), StyleInfo::GetClassId());
                EXPECT_EQ(added->GetSchemaType(), entries[i].schemaType);
                EXPECT_EQ(added->GetSize(), entries[i].size);
                EXPECT_EQ(added->GetIntOrFloatType(), entries[i].intOrFloat);
                EXPECT_EQ(added->GetIntBaseType(), entries[i].intBase);
            }
        }
    }

    // One run of the upgrader: the flags the old object has, whether the new object carries the
    // style info's class id, and then the expected return value, the three modes afterwards and
    // the warnings in exact order.
    struct UpgraderCase
    {
        const char* label;
        std::vector<std::pair<const wchar_t*, bool>> oldFlags;
        bool newClassHasModes;
        bool result;
        int32_t projection;
        int32_t section;
        int32_t hidden;
        std::vector<std::wstring> warnings;
    };

    // GoogleTest finds this overload by argument-dependent lookup and prints the label of a
    // failing case; without it the parameter would be shown as raw bytes.
    void PrintTo(const UpgraderCase& c, std::ostream* os) { *os << c.label; }

    class StyleInfoUpgraderTest : public ::testing::TestWithParam<UpgraderCase>
    {
    };

    TEST_P(StyleInfoUpgraderTest, ConvertsFlagsOrStopsWithTheWarning)
    {
        const UpgraderCase& c = GetParam();
        // RpcServerInfo serves as a registered class whose schema has none of the three modes.
        UpgraderModels models(c.oldFlags, c.newClassHasModes ? StyleInfo::GetClassId() : RpcServerInfo::GetClassId());
        ReportRecorder reports;
        EXPECT_EQ(Upgrader()(models.oldObject, models.newObject), c.result);
        EXPECT_EQ(reports.Warnings(), c.warnings);
        reports.Clear();
        // The modes are checked after a failed run too, because the upgrader does not undo what it
        // has already written: in NoHiddenFlag the projection and section modes stay at 2.
        EXPECT_EQ(models.Mode(L"ProjectionLineColorSmart"), c.projection);
        EXPECT_EQ(models.Mode(L"SectionLineColorSmart"), c.section);
        EXPECT_EQ(models.Mode(L"HiddenLineColorSmart"), c.hidden);
    }

    const wchar_t* const kP = L"IsProjectionLineColorSmart";
    const wchar_t* const kS = L"IsSectionLineColorSmart";
    const wchar_t* const kH = L"IsHiddenLineColorSmart";

    // The flags are handled in the order projection, section, hidden, each converted before the
    // next is read. Without the projection flag nothing is written, giving 0, 0, 0; without the
    // hidden flag the first two are already done, giving 2, 2, 0. In NewClassWithoutTheModes the
    // projection flag is false and causes no write, so the first failure is reported for the
    // section mode.
    INSTANTIATE_TEST_SUITE_P(
        Cases, StyleInfoUpgraderTest,
        ::testing::Values(
            UpgraderCase{"TrueFalseTrue", {{kP, true}, {kS, false}, {kH, true}}, true, true, 2, 0, 2, {}},
            UpgraderCase{"AllFalse", {{kP, false}, {kS, false}, {kH, false}}, true, true, 0, 0, 0, {}},
            UpgraderCase{"NoProjectionFlag",
                         {{kS, true}, {kH, true}},
                         true,
                         false,
                         0,
                         0,
                         0,
                         {L"没有找到对象的属性:IsProjectionLineColorSmart",
                          L"customUpgraderOldObject版本6中没有属性IsProjectionLineColorSmart"}},
            UpgraderCase{"NoHiddenFlag",
                         {{kP, true}, {kS, true}},
                         true,
                         false,
                         2,
                         2,
                         0,
                         {L"没有找到对象的属性:IsHiddenLineColorSmart",
                          L"customUpgraderOldObject版本6中没有属性IsHiddenLineColorSmart"}},
            UpgraderCase{"NewClassWithoutTheModes",
                         {{kP, false}, {kS, true}, {kH, true}},
                         false,
                         false,
                         0,
                         0,
                         0,
                         {L"SectionLineColorSmart属性不存在", L"该对象没有SectionLineColorSmart属性",
                          L"设置CustomizedInternalObject版本2中属性SectionLineColorSmart的新值失败"}}),
        [](const ::testing::TestParamInfo<UpgraderCase>& info) { return std::string(info.param.label); });

    // With a null old object the first read fails. Two warnings are expected in this order: the
    // one about the node that is no group node, then the upgrader's own, which names the
    // projection flag because that is read first.
    TEST(StyleInfoUpgradeTest, MissingOldObjectStopsTheUpgrader)
    {
        UpgraderModels models({}, StyleInfo::GetClassId());
        ReportRecorder reports;
        EXPECT_FALSE(Upgrader()(nullptr, models.newObject));
        EXPECT_EQ(reports.Warnings(), (std::vector<std::wstring>{L"获取属性的节点必须是组节点",
                                                                 L"customUpgraderOldObject版本6中没有属性"
                                                                 L"IsProjectionLineColorSmart"}));
        // The upgrader reports under its own qualified name, the same on every compiler.
        ASSERT_EQ(reports.Reports().size(), 2u);
        EXPECT_EQ(reports.Reports()[1].function, "varo::NDBUpgradeInplaceEditSharedGraphicsStyleInfoToVersion4");
    }

    // Each load sets a different single flag, so swapped projection and section modes would show.
    // The hidden flag stays false because version 1 has no such property.
    TEST(StyleInfoUpgradeTest, VersionOneLoadsAsVersionFour)
    {
        ExpectOldVersionLoads<StyleInfoVersion1>({true, false, false});
        ExpectOldVersionLoads<StyleInfoVersion1>({false, true, false});
    }

    TEST(StyleInfoUpgradeTest, VersionTwoLoadsAsVersionFour)
    {
        ExpectOldVersionLoads<StyleInfoVersion2>({true, true, false});
    }

    // The second load has every flag false and checks that the modes then keep their default of 0
    // in a record that does carry all three flags.
    TEST(StyleInfoUpgradeTest, VersionThreeLoadsAsVersionFour)
    {
        ExpectOldVersionLoads<StyleInfoVersion3>({true, false, true});
        ExpectOldVersionLoads<StyleInfoVersion3>({false, false, false});
    }

    TEST(StyleInfoUpgradeTest, VersionThreeRecordWithoutItsFlagsFailsToLoad)
    {
        // A version-3 layout that lacks the smart-colour flags the conversion reads.
        const StyleInfo info(MakeStyleData(2).get());
        // The current class already has the modes in place of the flags. Leaving the three modes
        // out and stamping the record as version 3 gives one with neither, so the conversion runs
        // and finds no flag to read.
        NdbStoreOptions options;
        options.classOverrides.push_back(NdbStoredClassOverride{
            StyleInfo::GetClassId(), ClassId(), 3,
            {L"ProjectionLineColorSmart", L"SectionLineColorSmart", L"HiddenLineColorSmart"}});
        std::vector<char> bytes;
        std::wstring error;
        ASSERT_TRUE(IDbObjectArchiveUtils::StoreDbObject(&info, bytes, error, options)) << Narrow(error);

        ReportRecorder reports;
        bool ok = true;
        OwnerPtr<IDbObject> loaded = IDbObjectArchiveUtils::LoadDbObject(bytes, ok, error);
        EXPECT_FALSE(ok);
        EXPECT_FALSE(loaded);
        const std::vector<std::wstring> warnings = reports.Warnings();
        // Only the presence of the upgrader's warning is required, since the layers above it may
        // add reports of their own when the load fails.
        EXPECT_NE(std::find(warnings.begin(), warnings.end(),
                            L"customUpgraderOldObject版本6中没有属性IsProjectionLineColorSmart"),
                  warnings.end());
    }

    // ---- Checked-in samples of the bytes older builds sent ----

    template <class Old>
    void ExpectFixtureLoads()
    {
        SCOPED_TRACE(Old::kVersion);
        const std::vector<char> bytes = ReadFile(FixturePath(Old::kVersion));
        // ReadFile has already reported an unreadable sample; stopping here keeps empty bytes from
        // reaching the loader and adding misleading failures.
        ASSERT_FALSE(bytes.empty());
        ReportRecorder reports;
        OwnerPtr<StyleInfo> info = LoadedAs<StyleInfo>(bytes);
        ASSERT_TRUE(info);
        // The flags must be those DISABLED_WriteSamples uses. If one place changes, the other has
        // to follow and the samples have to be written again.
        ExpectUpgraded(*info, Old::kVersion, {true, false, true});
        EXPECT_TRUE(reports.Warnings().empty());
    }

    TEST(StyleInfoUpgradeTest, CheckedInSamplesOfEveryOldVersionLoad)
    {
        ExpectFixtureLoads<StyleInfoVersion1>();
        ExpectFixtureLoads<StyleInfoVersion2>();
        ExpectFixtureLoads<StyleInfoVersion3>();
    }

    // Writes the samples; run by hand (--gtest_also_run_disabled_tests) only when a sample is to
    // be replaced on purpose.
    TEST(StyleInfoUpgradeTest, DISABLED_WriteSamples)
    {
        // The bytes of all three samples are built before the first file is opened for writing.
        // The files land in the source tree, in a fixtures directory that has to exist already,
        // since ofstream creates no directories.
        const std::vector<std::pair<uint32_t, std::vector<char>>> samples = {
            {1, StoreOldStyleInfo<StyleInfoVersion1>({true, false, true})},
            {2, StoreOldStyleInfo<StyleInfoVersion2>({true, false, true})},
            {3, StoreOldStyleInfo<StyleInfoVersion3>({true, false, true})},
        };
        for (const auto& sample : samples)
        {
            std::ofstream file(FixturePath(sample.first), std::ios::binary | std::ios::trunc);
            file.write(sample.second.data(), static_cast<std::streamsize>(sample.second.size()));
            EXPECT_TRUE(file.good());
        }
    }
}
