// Writes the inspector fuzzer's seed corpus into the folder given (fuzz/corpus/dump): message
// data of every record kind and of texts, made by the data object itself; bare stored streams;
// saved documents; and the stored forms the inspector shows beyond what a load accepts (an older
// schema version, a class id no build registers, a version newer than this code). Run it again
// when the stored format changes.

#include "CorpusPayloads.h"
#include "DocumentFuzzSeeds.h"
#include "EditFamilySharedContent.h"
#include "ICommunicationProtocolData.h"
#include "IDbObjectArchiveUtils.h"
#include "IGraphicsElementShape.h"
#include "IGraphicsMaterialData.h"
#include "IGraphicsStyleData.h"
#include "IPlane.h"
#include "InplaceEditSharedContent.h"
#include "RpcSharedObject.h"
#include "UserDataSharedContent.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using corpus::Bytes;
    using varo::CommunicationIOMode;
    using varo::ICommunicationProtocolData;

    using corpus::ObjectPayload;
    using corpus::PayloadOf;
    using corpus::TextPayload;

    // Gives the bare stream, with no type code in front. A failed store gives empty bytes and
    // drops the error text, so main can report only the name of the seed.
    Bytes Stored(const varo::IDbObject& object, const varo::NdbStoreOptions& options = varo::NdbStoreOptions())
    {
        Bytes bytes;
        std::wstring error;
        return varo::IDbObjectArchiveUtils::StoreDbObject(&object, bytes, error, options) ? bytes : Bytes();
    }

    // Stored bytes behind the type code that a real object payload starts with.
    Bytes AsMessageData(const Bytes& stored, const varo::NdbObject& any)
    {
        // An empty stream must stay empty: with a type code in front it would be 4 bytes long and
        // pass main's check for seeds that could not be made.
        if (stored.empty())
            return Bytes();
        // The second record lends only its first 4 bytes; the rest of its payload is cut off
        // before the stored bytes are added.
        Bytes payload = ObjectPayload(any);
        payload.resize(4);
        payload.insert(payload.end(), stored.begin(), stored.end());
        return payload;
    }

    varo::UserDataSharedContent MakeUserData()
    {
        varo::UserDataSharedContent user;
        user.SetGlobalId(L"global");
        user.SetUserId(L"用户");
        user.SetDeviceId(L"device");
        // The inspector fuzzer looks for this token in what is shown, but only when the input
        // holds it exactly once. No other field may repeat it, or that check no longer applies to
        // the seed.
        user.SetCloudTextureLibToken(corpus::kSeedToken);
        user.SetCloudTextureLibId(L"library");
        user.SetCloudTextureLibProductCode(L"code");
        return user;
    }

    // Empty when the memory runs out.
    varo::OwnerPtr<varo::InplaceEditSharedViewContent> MakeViewContent()
    {
        varo::OwnerPtr<varo::InplaceEditSharedViewContent> view(new varo::InplaceEditSharedViewContent());
        view->SetViewName(L"一层");
        view->SetCameraInfo(varo::OwnerPtr<varo::InplaceEditSharedCameraInfo>(new varo::InplaceEditSharedCameraInfo()));
        varo::OwnerPtr<varo::IGraphicsElementShape> shape = varo::IGraphicsElementShape::Create();
        varo::OwnerPtr<varo::IGraphicsNode> node = varo::IGraphicsNode::Create();
        const varo::OwnerPtr<varo::IGraphicsStyleData> style = varo::IGraphicsStyleData::Create();
        const varo::OwnerPtr<varo::IGraphicsMaterialData> material = varo::IGraphicsMaterialData::Create();
        // All four objects are checked together before the first is used, so no half-built view is
        // returned.
        if (!shape || !node || !style || !material)
            return varo::OwnerPtr<varo::InplaceEditSharedViewContent>();
        shape->SetElementId(varo::ElementId(100));
        // These ids must match the style and material entries added to the view at the end, or the
        // node refers to nothing in the payload.
        node->SetGraphicsStyleId(varo::ElementId(20));
        node->SetGraphicsMaterialId(varo::ElementId(40));
        // A negative y and a z of 5 give the inspector a signed number and a point off the z = 0
        // plane to show.
        node->SetPolylinePoints({varo::Vector3d(0, 0, 0), varo::Vector3d(1, -2, 0), varo::Vector3d(1, 1, 5)});
        // Ownership moves inwards to outwards: node into shape, shape into element, element into
        // view. Each has to be filled before it is moved, because the local pointer gives it up.
        shape->AddChild(std::move(node));
        varo::OwnerPtr<varo::InplaceEditSharedElementInfo> element(new varo::InplaceEditSharedElementInfo());
        element->SetGRep(std::move(shape));
        view->GetSharedElementInfosFW().push_back(std::move(element));
        view->AddStyleInfo(varo::ElementId(20), style.get());
        view->AddMaterialInfo(varo::ElementId(40), material.get());
        return view;
    }

    // Returns an empty list when the plane or the view content cannot be created. A failure in a
    // single payload instead leaves that entry with empty bytes.
    std::vector<std::pair<std::string, Bytes>> MakeSeeds()
    {
        const varo::RpcServerInfo server(varo::GUID{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}}, 52100,
                                         L"族编辑器");
        const varo::UserDataSharedContent user = MakeUserData();

        varo::InplaceEditSharedContent content;
        content.SetFamilyName(L"窗");
        std::vector<varo::OwnerPtr<varo::InplaceEditSharedModelViewInfo>> views;
        views.emplace_back(new varo::InplaceEditSharedModelViewInfo(L"FloorPlan", L"一层", varo::BuiltInViewType(1)));
        varo::OwnerPtr<varo::IPlane> plane = varo::IPlane::Create(varo::Vector3d(0, 0, 0), varo::Vector3d(0, 0, 1));
        if (!plane)
            return {};
        views.back()->SetWorkPlane(std::move(plane));
        content.SetViewInfos(std::move(views));
        // Two categories with nothing set, so the payload shows how default values are stored.
        content.SetCategoryInfos(std::vector<varo::InplaceEditSharedCategoryInfo>(2));

        varo::LoadFamilyToProjectSharedContent load;
        load.AddMainDocumentPathToNameMap(L"D:/a.rvt", L"A");
        load.AddMainDocumentPathToNameMap(L"D:/b.rvt", L"项目 B");

        varo::InplaceEditSharedJournalContent journal;
        journal.SetJournalMessage({{L"a", L"一"}, {L"b", L""}});

        const varo::OwnerPtr<varo::InplaceEditSharedViewContent> view = MakeViewContent();
        if (!view)
            return {};

        // An override changes how one class is written and leaves the record alone. The same user
        // object can thus be stored in its current form, as version 1 and under another class id.
        varo::NdbStoreOptions version1;
        version1.classOverrides.push_back(
            {varo::UserDataSharedContent::GetClassId(),
             varo::ClassId(),
             1,
             {L"CloudTextureLibToken", L"CloudTextureLibId", L"CloudTextureLibProductCode"}});
        varo::NdbStoreOptions foreign;
        foreign.classOverrides.push_back({varo::UserDataSharedContent::GetClassId(),
                                          varo::ClassId(L"0BADC0DE - 1111 - 4222 - 8333 - 444455556666"),
                                          0,
                                          {}});
        // This override is for the server record, so it has no effect on the user-data seeds.
        // Version 9 has to stay above the real version of the class for the seed to keep its
        // meaning.
        varo::NdbStoreOptions newer;
        newer.classOverrides.push_back({varo::RpcServerInfo::GetClassId(), varo::ClassId(), 9, {}});

        // Kept in a variable because it is used twice: whole, and cut to its first half, where 301
        // bytes would leave 150.
        const Bytes userPayload = ObjectPayload(user);
        // The entries named stream- have no type code, while the others made here start with one
        // or are cut from one that does. The version 1 record appears in both forms, so the same
        // stream is inspected with and without the code.
        std::vector<std::pair<std::string, Bytes>> seeds = {
            {"server-info", ObjectPayload(server)},
            {"user-data", userPayload},
            {"user-data-version1", AsMessageData(Stored(user, version1), user)},
            {"user-data-foreign-class", AsMessageData(Stored(user, foreign), user)},
            {"server-info-newer-version", AsMessageData(Stored(server, newer), server)},
            {"inplace-content", ObjectPayload(content)},
            {"view-content", ObjectPayload(*view)},
            {"load-family", ObjectPayload(load)},
            {"journal", ObjectPayload(journal)},
            {"text", TextPayload(L"族编辑器 text \U0001F600")},
            {"text-empty", TextPayload(L"")},
            {"stream-view-content", Stored(*view)},
            {"stream-user-data-version1", Stored(user, version1)},
            {"user-data-cut-short",
             Bytes(userPayload.begin(), userPayload.begin() + static_cast<long>(userPayload.size() / 2))},
        };
        // Saved documents, as the document model's own corpus makes them.
        for (auto& document : varo::fuzz::MakeDocumentSeeds())
            seeds.emplace_back("document-" + document.first, std::move(document.second));
        return seeds;
    }
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    // All seeds are made before the first file is opened, so when the list comes back empty the
    // folder has not been touched.
    const std::vector<std::pair<std::string, Bytes>> seeds = MakeSeeds();
    if (seeds.empty())
    {
        std::fprintf(stderr, "cannot make the seeds\n");
        return 1;
    }
    for (const auto& seed : seeds)
    {
        // Seeds are checked one at a time, so those ahead of a failed one are already on disk when
        // the program stops with 1.
        if (seed.second.empty())
        {
            std::fprintf(stderr, "cannot make %s\n", seed.first.c_str());
            return 1;
        }
        const std::string path = std::string(argv[1]) + "/" + seed.first;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        // The open is tested first, so fwrite never gets a null file. Fewer bytes written than the
        // seed holds is an error, since a cut file would pass for a different seed.
        if (!file || std::fwrite(seed.second.data(), 1, seed.second.size(), file) != seed.second.size())
        {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            if (file)
                std::fclose(file);
            return 1;
        }
        std::fclose(file);
        std::printf("%s: %zu bytes\n", path.c_str(), seed.second.size());
    }
    return 0;
}
