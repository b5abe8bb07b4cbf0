#pragma once
// Loads the same bytes through the memory model, through the one-pass read only, and the
// default (fastest) way, and expects the two paths to agree: what one pass takes is the object
// the memory model gives, and the default load gives exactly what the memory model gives (the
// same object, or the same error, and the same warnings).

#include "IDbObjectArchiveUtils.h"
#include "ReportRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varo::test
{
    namespace
    {
        std::vector<char> Stored(const IDbObject& object)
        {
            std::vector<char> bytes;
            std::wstring error;
            EXPECT_TRUE(IDbObjectArchiveUtils::StoreDbObject(&object, bytes, error)) << error;
            return bytes;
        }

        struct Outcome
        {
            bool ok = false;
            std::wstring error;
            // The loaded object stored again: equal bytes, equal objects.
            std::vector<char> bytes;
            std::vector<std::wstring> warnings;
        };

        Outcome LoadWith(const std::vector<char>& bytes, NdbLoadPath path, const NdbLoadLimits& limits)
        {
            ReportRecorder reports;
            NdbLoadOptions options;
            options.path = path;
            options.limits = limits;
            Outcome outcome;
            OwnerPtr<IDbObject> object =
                IDbObjectArchiveUtils::LoadDbObject(bytes.data(), bytes.size(), outcome.ok, outcome.error, options);
            EXPECT_EQ(outcome.ok, static_cast<bool>(object));
            if (object)
                outcome.bytes = Stored(*object);
            outcome.warnings = reports.Warnings();
            return outcome;
        }

        // Both paths agree; returns whether the one-pass read took the stream.
        bool ExpectSameOnBothPaths(const std::vector<char>& bytes, const NdbLoadLimits& limits = NdbLoadLimits())
        {
            const Outcome model = LoadWith(bytes, NdbLoadPath::MemoryModel, limits);
            const Outcome onePass = LoadWith(bytes, NdbLoadPath::OnePassOnly, limits);
            const Outcome fastest = LoadWith(bytes, NdbLoadPath::Fastest, limits);
            if (onePass.ok)
            {
                EXPECT_TRUE(model.ok) << "one pass took a stream the memory model refuses: " << model.error.size();
                EXPECT_EQ(onePass.bytes, model.bytes);
                EXPECT_TRUE(onePass.warnings.empty());
            }
            else if (onePass.error != L"the one-pass load does not read this stream")
            {
                EXPECT_EQ(onePass.error, model.error); // a fault of the header or the class dictionary
            }
            EXPECT_EQ(fastest.ok, model.ok);
            EXPECT_EQ(fastest.error, model.error);
            EXPECT_EQ(fastest.bytes, model.bytes);
            EXPECT_EQ(fastest.warnings, model.warnings);
            return onePass.ok;
        }

        void Reseal(std::vector<char>& bytes)
        {
            IDbObjectArchiveUtils::SealStoredBytes(bytes.data(), bytes.size());
        }

    } // namespace
}
