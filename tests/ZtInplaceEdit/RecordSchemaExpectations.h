/*
 * Compares a class schema with values written out by hand, so that an unintended change to a
 * record's declaration fails a test. A test fills a list of ExpectedProperty rows and calls
 * ExpectRecordSchema, which supplies the usual parent and passes everything to ExpectClassSchema.
 * Rows and properties are matched by position, so their order is part of what is checked.
 */
#pragma once
// Checks a registered class schema against a record's table: ids, names, module, version and
// every own property with its type name, kind, codes, size and attribute word.

#include "NdbClassSchema.h"
#include "RpcSharedObject.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace varo::test
{
    struct ExpectedProperty
    {
        const wchar_t* name;
        const wchar_t* typeName;
        NdbPropertySchemaType type;
        int intOrFloat;
        int intBase;
        uint32_t size;
    };

    // The same for a class on another parent (the document objects are on NdbObjectSchematic).
    inline void ExpectClassSchema(const NdbClassSchema* schema, const ClassId& classId, const wchar_t* className,
                                  const wchar_t* parentName, const ClassId& parentClassId, uint32_t version,
                                  const std::vector<ExpectedProperty>& expected)
    {
        // ASSERT leaves only this helper, not the calling test, but it does keep the lines below
        // from following a null schema.
        ASSERT_NE(schema, nullptr);
        EXPECT_EQ(schema->GetClassId(), classId);
        EXPECT_EQ(schema->GetClassName(), className);
        EXPECT_EQ(schema->GetParentName(), parentName);
        EXPECT_EQ(schema->GetParentClassId(), parentClassId);
        EXPECT_EQ(schema->GetModuleName(), L"ZtInplaceEdit");
        EXPECT_EQ(GuidUtils::ToString(schema->GetModuleGroupGuid()), L"BE79D79E - DA4C - 44E4 - 973D - EC3BDD127AE2");
        EXPECT_EQ(schema->GetCurrentVersion(), version);
        const auto& properties = schema->GetOwnPropertySchemas();
        // Must stop here on a mismatch, because the loop indexes expected with the positions of
        // properties.
        ASSERT_EQ(properties.size(), expected.size());
        for (size_t i = 0; i < properties.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(properties[i].GetName(), expected[i].name);
            EXPECT_EQ(properties[i].GetTypeName(), expected[i].typeName);
            EXPECT_EQ(properties[i].GetSchemaType(), expected[i].type);
            EXPECT_EQ(properties[i].GetIntOrFloatType(), expected[i].intOrFloat);
            EXPECT_EQ(properties[i].GetIntBaseType(), expected[i].intBase);
            EXPECT_EQ(properties[i].GetValueSize(), expected[i].size);
            // The attribute word has no column in ExpectedProperty, since the same value is
            // demanded of each property.
            EXPECT_EQ(properties[i].GetAttributes(), 273u);
        }
    }

    // For classes directly on RpcSharedObject; with another parent, call ExpectClassSchema.
    inline void ExpectRecordSchema(const NdbClassSchema* schema, const ClassId& classId, const wchar_t* className,
                                   uint32_t version, const std::vector<ExpectedProperty>& expected)
    {
        ExpectClassSchema(schema, classId, className, L"varo::RpcSharedObject", RpcSharedObject::GetClassId(), version,
                          expected);
    }
}
