// The small value objects of parameters and copies: parameters, calculator collections, copy
// contexts and copy strategy reporters.

#include "DevServiceMacros.h"
#include "ICalculatorCollection.h"
#include "ICopyContext.h"
#include "ICopyStrategyReporter.h"
#include "IParameter.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace varo
{
    namespace
    {
        // Validity is not stored: it follows from the sign of the definition id, so the id and the
        // valid state cannot disagree.
        class Parameter final : public IParameter
        {
        public:
            // The value is taken by value and moved in, so the constructor adds no second copy of
            // the text.
            Parameter(int definitionId, std::wstring value) : m_definitionId(definitionId), m_value(std::move(value)) {}
            bool IsValid() const override { return m_definitionId >= 0; }
            int GetParameterDefinitionId() const override { return m_definitionId; }
            const std::wstring& GetValue() const override { return m_value; }
            // Copies id and value, so the clone of an invalid parameter is invalid too. Nothing
            // here catches a failed allocation, which reaches the caller as an exception.
            OwnerPtr<IParameter> Clone() const override { return OwnerPtr<IParameter>(new Parameter(*this)); }

        private:
            int m_definitionId;
            std::wstring m_value;
        };

        // An ordered set of names kept in a vector: the order of adding is the order handed out,
        // and each name appears once.
        class CalculatorCollection final : public ICalculatorCollection
        {
        public:
            bool AddCalculator(const std::wstring& calculatorName) override
            {
                // An exact text match, so names that differ only in case count as two. The search
                // is linear.
                if (calculatorName.empty() ||
                    std::find(m_names.begin(), m_names.end(), calculatorName) != m_names.end())
                    return false;
                m_names.push_back(calculatorName);
                return true;
            }
            // This is the live list, not a copy: a later AddCalculator changes it and can
            // invalidate iterators into it.
            const std::vector<std::wstring>& GetCalculatorNames() const override { return m_names; }

        private:
            std::vector<std::wstring> m_names;
        };

        // The document pointers are borrowed and handed back as given, null included; the context
        // neither checks nor deletes them.
        class CopyContext final : public ICopyContext
        {
        public:
            CopyContext(const IDocument* pSource, const IDocument* pTarget) : m_pSource(pSource), m_pTarget(pTarget) {}
            const IDocument* GetSourceDocument() const override { return m_pSource; }
            const IDocument* GetTargetDocument() const override { return m_pTarget; }
            bool AddCopiedElement(const ElementId& sourceId, const ElementId& copiedId) override
            {
                if (!sourceId.IsValid() || !copiedId.IsValid())
                    return false;
                // The first copy recorded for a source wins. After 5 -> 12, adding 5 -> 20 returns
                // false and 5 still leads to 12.
                return m_copies.emplace(sourceId, copiedId).second;
            }
            ElementId GetCopiedElementId(const ElementId& sourceId) const override
            {
                auto it = m_copies.find(sourceId);
                return it == m_copies.end() ? ElementId::InvalidID : it->second;
            }

        private:
            const IDocument* m_pSource;
            const IDocument* m_pTarget;
            std::unordered_map<ElementId, ElementId, ElementIdHash> m_copies;
        };

        // Keeps one report per element, in the order the elements were first reported.
        class CopyStrategyReporter final : public ICopyStrategyReporter
        {
        public:
            void ReportCopyStrategy(const ElementId& id, CopyStrategy strategy) override
            {
                if (!id.IsValid())
                    return;
                // A repeated report overwrites the strategy in place, so the last one wins and the
                // element keeps its position. Reports for 5, 8 and 5 again leave two entries, 5
                // first.
                for (auto& report : m_reports)
                {
                    if (report.first == id)
                    {
                        report.second = strategy;
                        return;
                    }
                }
                m_reports.emplace_back(id, strategy);
            }
            bool GetCopyStrategy(const ElementId& id, CopyStrategy& strategy) const override
            {
                for (const auto& report : m_reports)
                {
                    if (report.first == id)
                    {
                        strategy = report.second;
                        return true;
                    }
                }
                // Without a report the caller's strategy variable is left untouched, so only a
                // true result makes it meaningful.
                return false;
            }
            std::vector<std::pair<ElementId, CopyStrategy>> GetReports() const override { return m_reports; }

        private:
            std::vector<std::pair<ElementId, CopyStrategy>> m_reports;
        };
    }

    // The function-level try covers the whole body, so a failed allocation ends as an empty
    // pointer.
    OwnerPtr<IParameter> IParameter::CreateInvalidParameter()
    try
    {
        return OwnerPtr<IParameter>(new Parameter(-1, {}));
    }
    catch (...)
    {
        VARO_DEBUG_WARN_OUT_OF_MEMORY();
        return {};
    }

    OwnerPtr<IParameter> IParameter::Create(int definitionId, const std::wstring& value)
    try
    {
        // Zero is a valid id. With id -5 and value "a" the result has id -1 and an empty value:
        // both arguments are dropped.
        if (definitionId < 0)
            return CreateInvalidParameter();
        return OwnerPtr<IParameter>(new Parameter(definitionId, value));
    }
    catch (...)
    {
        VARO_DEBUG_WARN_OUT_OF_MEMORY();
        return {};
    }

    IParameter::~IParameter() = default;

    OwnerPtr<ICalculatorCollection> ICalculatorCollection::Create()
    try
    {
        return OwnerPtr<ICalculatorCollection>(new CalculatorCollection());
    }
    catch (...)
    {
        VARO_DEBUG_WARN_OUT_OF_MEMORY();
        return {};
    }
    ICalculatorCollection::~ICalculatorCollection() = default;

    // Either document may be null here; the pointers are stored without a check.
    OwnerPtr<ICopyContext> ICopyContext::Create(const IDocument* pSourceDocument, const IDocument* pTargetDocument)
    try
    {
        return OwnerPtr<ICopyContext>(new CopyContext(pSourceDocument, pTargetDocument));
    }
    catch (...)
    {
        VARO_DEBUG_WARN_OUT_OF_MEMORY();
        return {};
    }
    ICopyContext::~ICopyContext() = default;

    OwnerPtr<ICopyStrategyReporter> ICopyStrategyReporter::Create()
    try
    {
        return OwnerPtr<ICopyStrategyReporter>(new CopyStrategyReporter());
    }
    catch (...)
    {
        VARO_DEBUG_WARN_OUT_OF_MEMORY();
        return {};
    }
    ICopyStrategyReporter::~ICopyStrategyReporter() = default;
}
