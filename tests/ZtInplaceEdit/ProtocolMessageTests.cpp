#include "ICommunicationProtocol.h"
#include "NdbObject.h"
#include "ReportRecorder.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace varo::test
{
    namespace
    {
        // Parts that write their destruction into a shared log, to see what the message destroys
        // and when.
        class TrackedHeader final : public ICommunicationProtocolHeader
        {
        public:
            // The log is held by reference and written to in the destructor, so it must outlive
            // the part. The tests declare it before the message, which is therefore destroyed
            // first.
            TrackedHeader(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}
            ~TrackedHeader() override { m_log.push_back(m_name); }
            const std::wstring& GetVersion() const override { return m_version; }
            bool SetVersion(const std::wstring&) override { return true; }
            int32_t GetFunctionType() const override { return 1; }
            bool SetFunctionType(int32_t) override { return true; }
            int32_t GetOperationType() const override { return 2; }
            bool SetOperationType(int32_t) override { return true; }
            uint8_t GetHeaderFlag() const override { return 0; }
            bool SetHeaderFlag(uint8_t) override { return true; }

        private:
            std::vector<std::string>& m_log;
            std::string m_name;
            std::wstring m_version;
        };

        class TrackedData final : public ICommunicationProtocolData
        {
        public:
            TrackedData(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}
            ~TrackedData() override { m_log.push_back(m_name); }
            // No bytes stand behind the size claimed by GetDataSize, so this part suits only calls
            // that leave the payload unread, as GetDebugString must.
            const char* GetData() const override { return nullptr; }
            uint32_t GetDataSize() const override { return std::numeric_limits<uint32_t>::max(); }
            int32_t GetDataType() const override { return -3; }
            std::wstring GetDataAsString() const override { return std::wstring(); }
            OwnerPtr<NdbObject> GetDataAsNdbObject() const override { return OwnerPtr<NdbObject>(); }
            bool SetData(const NdbObject*) override { return false; }
            bool SetData(const std::wstring&) override { return false; }
            bool SetRawData(const char*, int32_t) override { return false; }

        private:
            std::vector<std::string>& m_log;
            std::string m_name;
        };
    }

    TEST(ProtocolMessageTest, NewMessageHasNoPartsAndAnEmptyDebugString)
    {
        ReportRecorder reports;
        OwnerPtr<ICommunicationProtocol> message = ICommunicationProtocol::Create();
        ASSERT_TRUE(message);
        EXPECT_EQ(message->GetProtocolHeader(), nullptr);
        EXPECT_EQ(message->GetProtocolData(), nullptr);
        EXPECT_EQ(message->GetDebugString(), L"");
        EXPECT_TRUE(reports.Reports().empty());
    }

    TEST(ProtocolMessageTest, DebugStringDescribesThePartsPresent)
    {
        struct Case
        {
            const char* name;
            bool header;
            int32_t functionType;
            int32_t operationType;
            const wchar_t* text; // data part with this text payload; null: no data part
            const wchar_t* expectedStart;
        };
        const Case cases[] = {
            {"header only", true, 7, -1, nullptr, L"FunctionType 7, OperationType -1"},
            {"extreme values", true, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), nullptr,
             L"FunctionType -2147483648, OperationType 2147483647"},
            {"new data only", false, 0, 0, L"", L", DataSize 0, DataType 0"},
            {"both", true, 3, 1, L"abc", L"FunctionType 3, OperationType 1, DataSize "},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            OwnerPtr<ICommunicationProtocol> message = ICommunicationProtocol::Create();
            if (c.header)
            {
                OwnerPtr<ICommunicationProtocolHeader> header = ICommunicationProtocolHeader::Create();
                header->SetFunctionType(c.functionType);
                header->SetOperationType(c.operationType);
                ASSERT_TRUE(message->SetProtocolHeader(std::move(header)));
            }
            std::wstring expected = c.expectedStart;
            if (c.text)
            {
                OwnerPtr<ICommunicationProtocolData> data = ICommunicationProtocolData::Create(CommunicationIOMode::Store);
                ASSERT_TRUE(data);
                if (*c.text)
                {
                    ASSERT_TRUE(data->SetData(std::wstring(c.text)));
                    expected += std::to_wstring(data->GetDataSize()) + L", DataType 1";
                }
                ASSERT_TRUE(message->SetProtocolData(std::move(data)));
            }
            EXPECT_EQ(message->GetDebugString(), expected);
            // Describing the message changes nothing: the payload still reads back.
            if (c.text && *c.text)
            {
                EXPECT_EQ(message->GetDebugString(), expected);
                EXPECT_EQ(message->GetProtocolData()->GetDataAsString(), c.text);
            }
        }
    }

    // The tracked part returns the largest uint32_t and -3. Printed as signed 32-bit the size
    // would read -1, and printed as unsigned the type would read 4294967293, so either mix-up
    // changes the text.
    TEST(ProtocolMessageTest, DataSizeIsUnsignedAndDataTypeSigned)
    {
        std::vector<std::string> log;
        OwnerPtr<ICommunicationProtocol> message = ICommunicationProtocol::Create();
        message->SetProtocolData(OwnerPtr<ICommunicationProtocolData>(new TrackedData(log, "data")));
        EXPECT_EQ(message->GetDebugString(), L", DataSize 4294967295, DataType -3");
    }

    TEST(ProtocolMessageTest, ReplacingAPartDestroysTheOldOneAndAnEmptyOwnerIsRefused)
    {
        std::vector<std::string> log;
        OwnerPtr<ICommunicationProtocol> message = ICommunicationProtocol::Create();
        // Plain pointers are kept so that identity can be compared after ownership has passed to
        // the message. Once a part has been replaced its pointer dangles and must not be followed.
        auto* first = new TrackedHeader(log, "header 1");
        auto* second = new TrackedHeader(log, "header 2");
        EXPECT_TRUE(message->SetProtocolHeader(OwnerPtr<ICommunicationProtocolHeader>(first)));
        EXPECT_EQ(message->GetProtocolHeader(), first);
        EXPECT_TRUE(message->SetProtocolHeader(OwnerPtr<ICommunicationProtocolHeader>(second)));
        EXPECT_EQ(log, std::vector<std::string>{"header 1"});
        EXPECT_EQ(message->GetProtocolHeader(), second);

        auto* data1 = new TrackedData(log, "data 1");
        auto* data2 = new TrackedData(log, "data 2");
        EXPECT_TRUE(message->SetProtocolData(OwnerPtr<ICommunicationProtocolData>(data1)));
        EXPECT_TRUE(message->SetProtocolData(OwnerPtr<ICommunicationProtocolData>(data2)));
        // The extra parentheses keep the commas inside the braces from being taken as separators
        // of macro arguments.
        EXPECT_EQ(log, (std::vector<std::string>{"header 1", "data 1"}));
        EXPECT_EQ(message->GetProtocolData(), data2);

        // Starts recording only after the accepted calls, so the two reports below come from the
        // two refusals, in call order.
        ReportRecorder reports;
        EXPECT_FALSE(message->SetProtocolHeader(OwnerPtr<ICommunicationProtocolHeader>()));
        EXPECT_FALSE(message->SetProtocolData(OwnerPtr<ICommunicationProtocolData>()));
        EXPECT_EQ(message->GetProtocolHeader(), second);
        EXPECT_EQ(message->GetProtocolData(), data2);
        ASSERT_EQ(reports.Reports().size(), 2u);
        EXPECT_EQ(reports.Reports()[0].message, L"invalid parameter");
        EXPECT_EQ(reports.Reports()[0].function, "varo::CommunicationProtocol::SetProtocolHeader");
        EXPECT_EQ(reports.Reports()[1].message, L"invalid parameter");
        EXPECT_EQ(reports.Reports()[1].function, "varo::CommunicationProtocol::SetProtocolData");
        // The log has not grown: a refusal destroys neither of the parts held.
        EXPECT_EQ(log, (std::vector<std::string>{"header 1", "data 1"}));

        // The message destroys its data part, then its header.
        message = nullptr;
        // From here on second and data2 dangle as well.
        EXPECT_EQ(log, (std::vector<std::string>{"header 1", "data 1", "data 2", "header 2"}));
    }
}
