// The document model's values: the type-table entries the records are declared with, and the
// colour's byte layout.

#include "Color.h"
#include "ModelEnums.h"
#include "Vector2d.h"
#include "Vector3d.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace varo::test
{
    namespace
    {
        // Holds one type's traits as plain run-time values, so entries for unrelated types fit in
        // one array and go through one loop.
        struct TypeRow
        {
            std::wstring typeName;
            NdbPropertySchemaType schemaType;
            int intOrFloat;
            int intBase;
            size_t size;
            std::wstring expectedName;
            size_t expectedSize;
        };

        // T appears in no parameter, so each call must name it; the expected name and size are
        // passed as literals, not derived from T, so a change in either fails the test.
        template <class T>
        TypeRow Row(const wchar_t* expectedName, size_t expectedSize)
        {
            using Traits = NdbPropertyTypeTraits<T>;
            // The values fill TypeRow by position: the two ints are neighbours, and swapping them
            // would still compile.
            return {Traits::TypeName(), Traits::kSchemaType, Traits::kIntOrFloatType, Traits::kIntBaseType,
                    sizeof(T), expectedName, expectedSize};
        }
    }

    TEST(ModelValuesTest, TypeTableEntriesAreFixedSizePlainValues)
    {
        const TypeRow rows[] = {
            Row<Color>(L"Color", 4),
            Row<Vector2d>(L"Vector2d", 16),
            Row<Vector3d>(L"Vector3d", 24),
            Row<BuiltInViewType>(L"BuiltInViewType", 4),
            Row<SmartColorMode>(L"SmartColorMode", 4),
        };
        for (const TypeRow& row : rows)
        {
            // Copying each wchar_t into a char keeps the name intact only while the names are
            // ASCII.
            SCOPED_TRACE(std::string(row.expectedName.begin(), row.expectedName.end()));
            // EXPECT, unlike ASSERT, lets the loop go on, so one run reports every wrong row.
            EXPECT_EQ(row.typeName, row.expectedName);
            EXPECT_EQ(row.schemaType, NdbPropertySchemaType::Value);
            EXPECT_EQ(row.intOrFloat, 9);
            EXPECT_EQ(row.intBase, 1);
            EXPECT_EQ(row.size, row.expectedSize);
        }
    }

    TEST(ModelValuesTest, ColourIsOneLittleEndianNumberRedFirst)
    {
        // Alpha takes the top byte, so opaque black is 0xFF000000, not zero.
        EXPECT_EQ(Color::Black.AsUInt32(), 0xFF000000u);
        EXPECT_EQ(Color::Gray.AsUInt32(), 0xFF808080u);
        EXPECT_EQ(Color(), Color::Black);

        // Four different bytes expose any swapped channels: 0x11 + (0x22 << 8) + (0x33 << 16) +
        // (0x44 << 24) = 0x44332211.
        const Color color(0x11, 0x22, 0x33, 0x44);
        EXPECT_EQ(color.AsUInt32(), 0x44332211u);
        EXPECT_EQ(Color::FromUInt32(0x44332211u), color);
        EXPECT_EQ(color.GetRed(), 0x11);
        EXPECT_EQ(color.GetGreen(), 0x22);
        EXPECT_EQ(color.GetBlue(), 0x33);
        EXPECT_EQ(color.GetAlpha(), 0x44);
        EXPECT_EQ(Color(1, 2, 3).GetAlpha(), 0xFF);
    }

    TEST(ModelValuesTest, VectorsDefaultToZero)
    {
        EXPECT_EQ(Vector3d(), Vector3d(0.0, 0.0, 0.0));
        EXPECT_EQ(Vector2d(), Vector2d(0.0, 0.0));
        // Only the sign of the last component differs, so a comparison that skipped it or used
        // magnitudes would fail here.
        EXPECT_NE(Vector3d(1.0, 2.0, 3.0), Vector3d(1.0, 2.0, -3.0));
    }
}
