// Writes the protocol-data fuzzer's seed corpus into the folder given (fuzz/corpus/data): real
// message payloads of every record that travels between the applications and of texts, made by
// the data object itself, and the damaged forms the reader must refuse (cut short, wrong type
// code, a text whose length runs past the payload). Run it again when the stored format changes.

#include "CorpusPayloads.h"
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

    // Each field set here gets a text of its own, so two fields swapped on reading can be told
    // apart. The current and the version 1 payload are both made from this record.
    varo::UserDataSharedContent MakeUserData()
    {
        varo::UserDataSharedContent user;
        user.SetGlobalId(L"global");
        user.SetUserId(L"用户");
        user.SetDeviceId(L"device");
        user.SetCloudTextureLibToken(L"token");
        user.SetCloudTextureLibId(L"library");
        user.SetCloudTextureLibProductCode(L"code");
        return user;
    }

    // A user-data record as a build before schema version 2 stored it.
    Bytes UserDataVersion1Payload()
    {
        // The record itself is an ordinary current one; only the store options make it old, by
        // giving its class version 1 and listing the three cloud texture library properties.
        const varo::UserDataSharedContent user = MakeUserData();
        varo::NdbStoreOptions options;
        options.classOverrides.push_back({varo::UserDataSharedContent::GetClassId(), varo::ClassId(), 1,
                                          {L"CloudTextureLibToken", L"CloudTextureLibId", L"CloudTextureLibProductCode"}});
        Bytes stored;
        std::wstring error;
        if (!varo::IDbObjectArchiveUtils::StoreDbObject(&user, stored, error, options))
            return Bytes();
        // The current payload is made only for its type code. Cutting it to 4 bytes drops the
        // current record, and the version 1 stream takes its place, so a stream of 200 bytes gives
        // a payload of 204.
        Bytes payload = ObjectPayload(user);
        payload.resize(4);
        payload.insert(payload.end(), stored.begin(), stored.end());
        return payload;
    }

    // The in-place edit payload: a content with a model view (work plane included) and a category,
    // a view content with a shape tree, a camera, a style and a material, and a journal.
    Bytes ContentPayload()
    {
        varo::InplaceEditSharedContent content;
        content.SetFamilyName(L"窗");
        content.SetEditingElementId(varo::ElementId(7));
        std::vector<varo::OwnerPtr<varo::InplaceEditSharedModelViewInfo>> views;
        views.emplace_back(new varo::InplaceEditSharedModelViewInfo(L"FloorPlan", L"一层", varo::BuiltInViewType(1)));
        varo::OwnerPtr<varo::IPlane> plane = varo::IPlane::Create(varo::Vector3d(0, 0, 0), varo::Vector3d(0, 0, 1));
        if (!plane)
            return Bytes(); // no seed: reported missing
        // The plane goes to the view just added. This has to happen before the list is moved into
        // the content, after which views is no longer usable here.
        views.back()->SetWorkPlane(std::move(plane));
        content.SetViewInfos(std::move(views));
        std::vector<varo::InplaceEditSharedCategoryInfo> categories(1);
        categories[0].SetStyleId(varo::ElementId(3));
        content.SetCategoryInfos(categories);
        return ObjectPayload(content);
    }

    // The defaults make the small seed, while MakeLargeSeeds asks for 400 elements of 40 points
    // and 200 styles. Fewer than 3 points cannot be had, since the loop below only adds to the
    // three fixed ones. Returns empty bytes when an object cannot be created.
    Bytes ViewContentPayload(int elements = 1, size_t points = 3, int styles = 1)
    {
        varo::InplaceEditSharedViewContent view;
        view.SetViewName(L"一层");
        view.SetCameraInfo(varo::OwnerPtr<varo::InplaceEditSharedCameraInfo>(new varo::InplaceEditSharedCameraInfo()));
        for (int e = 0; e < elements; ++e)
        {
            varo::OwnerPtr<varo::IGraphicsElementShape> shape = varo::IGraphicsElementShape::Create();
            varo::OwnerPtr<varo::IGraphicsNode> node = varo::IGraphicsNode::Create();
            if (!shape || !node)
                return Bytes();
            // Element ids count up from 100, so 400 elements take 100 to 499. The nodes all refer
            // to style 20 and material 40, which are added to the view after the loop; change the
            // ids in both places.
            shape->SetElementId(varo::ElementId(100 + e));
            node->SetGraphicsStyleId(varo::ElementId(20));
            node->SetGraphicsMaterialId(varo::ElementId(40));
            std::vector<varo::Vector3d> polyline{varo::Vector3d(0, 0, 0), varo::Vector3d(1, 0, 0),
                                                 varo::Vector3d(1, 1, 0)};
            // Points past the third zigzag between y = 1 and y = 0: p = 3 gives (3, 1, 0) and p =
            // 4 gives (4, 0, 0).
            for (size_t p = polyline.size(); p < points; ++p)
                polyline.push_back(varo::Vector3d(double(p), double(p % 2), 0));
            node->SetPolylinePoints(polyline);
            shape->AddChild(std::move(node));
            varo::OwnerPtr<varo::InplaceEditSharedElementInfo> element(new varo::InplaceEditSharedElementInfo());
            element->SetGRep(std::move(shape));
            view.GetSharedElementInfosFW().push_back(std::move(element));
        }
        // The list ends with a null element, so that readers of this payload also meet an entry
        // without an object.
        view.GetSharedElementInfosFW().push_back(varo::OwnerPtr<varo::InplaceEditSharedElementInfo>());
        const varo::OwnerPtr<varo::IGraphicsStyleData> style = varo::IGraphicsStyleData::Create();
        const varo::OwnerPtr<varo::IGraphicsMaterialData> material = varo::IGraphicsMaterialData::Create();
        if (!style || !material)
            return Bytes();
        // One style object serves for all the ids: with 200 styles they run from 20 to 219. At
        // least one is needed, or the nodes' style 20 has no entry.
        for (int s = 0; s < styles; ++s)
            view.AddStyleInfo(varo::ElementId(20 + s), style.get());
        view.AddMaterialInfo(varo::ElementId(40), material.get());
        return ObjectPayload(view);
    }

    Bytes JournalPayload()
    {
        // The second pair has an empty text, so the payload covers both a filled and an empty
        // value.
        varo::InplaceEditSharedJournalContent journal;
        journal.SetJournalMessage({{L"a", L"一"}, {L"b", L""}});
        return ObjectPayload(journal);
    }

    // A payload of a few hundred kilobytes, for fuzzing with large inputs.
    std::vector<std::pair<std::string, Bytes>> MakeLargeSeeds()
    {
        return {{"large-view-content", ViewContentPayload(400, 40, 200)}};
    }

    // Whole payloads come first, then copies that are cut short or relabelled. A payload that
    // could not be made stays in the list as empty bytes, which lets main name the seed that
    // failed.
    std::vector<std::pair<std::string, Bytes>> MakeSeeds()
    {
        const varo::RpcServerInfo server(varo::GUID{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}}, 52100, L"族编辑器");

        varo::EditFamilySharedContent edit;
        edit.SetMainServiceGuid(L"6F9619FF-8B86-D011-B42D-00C04FC964FF");
        edit.SetMainDocumentPath(L"D:/项目/办公楼.rvt");
        edit.SetEditFamilyFilePath(L"D:/族/门.rfa");
        edit.SetFamilyName(L"门");

        varo::LoadFamilyToProjectSharedContent load;
        load.SetMainServiceGuid(L"main");
        load.SetFamilyServiceGuid(L"family");
        load.SetRequestPort(52101);
        // The three names cover plain ASCII, mixed scripts with a space, and an empty text.
        load.AddMainDocumentPathToNameMap(L"D:/a.rvt", L"A");
        load.AddMainDocumentPathToNameMap(L"D:/b.rvt", L"项目 B");
        load.AddMainDocumentPathToNameMap(L"D:/c.rvt", L"");

        const Bytes user = ObjectPayload(MakeUserData());
        const Bytes text = TextPayload(L"族编辑器 text \U0001F600");

        // The damaged entries are cut from the same user and text bytes as the whole ones. One
        // keeps the first half, one loses just its last byte, one ends right after the 4-byte type
        // code, and one keeps 3 bytes, too few for a type code.
        std::vector<std::pair<std::string, Bytes>> seeds = {
            {"text-empty", TextPayload(L"")},
            {"text", text},
            {"server-info", ObjectPayload(server)},
            {"edit-family", ObjectPayload(edit)},
            {"load-family", ObjectPayload(load)},
            {"user-data", user},
            {"user-data-version1", UserDataVersion1Payload()},
            {"inplace-content", ContentPayload()},
            {"view-content", ViewContentPayload()},
            {"journal", JournalPayload()},
            {"object-cut-short", Bytes(user.begin(), user.begin() + static_cast<long>(user.size() / 2))},
            {"text-cut-short", Bytes(text.begin(), text.end() - 1)},
            {"type-code-only", Bytes(user.begin(), user.begin() + 4)},
            {"shorter-than-type-code", Bytes(user.begin(), user.begin() + 3)},
        };
        // Only byte 0, part of the type code, is overwritten in this copy and the two after it.
        // The body stays as it was, so the code and the body disagree.
        Bytes relabelledObject = user;
        relabelledObject[0] = 3;
        seeds.emplace_back("object-under-type-3", relabelledObject);
        Bytes textAsObject = text;
        textAsObject[0] = 2;
        seeds.emplace_back("text-under-type-2", textAsObject);
        Bytes objectAsText = user;
        objectAsText[0] = 1;
        seeds.emplace_back("object-under-type-1", objectAsText);
        return seeds;
    }
}

// Returns 2 for wrong arguments, 1 at the first seed that cannot be made or written, and 0 when
// all are written. Files written before a failure stay in the folder.
int main(int argc, char** argv)
{
    // --large: seeds of a few hundred kilobytes instead, for fuzzing with large inputs (not
    // kept in the tree).
    const bool large = argc == 3 && std::string(argv[1]) == "--large";
    if (argc != 2 && !large)
    {
        std::fprintf(stderr, "usage: %s [--large] <corpus folder>\n", argv[0]);
        return 2;
    }
    // The folder is the last argument in both forms: argv[1] alone, or argv[2] after --large.
    const char* folder = argv[argc - 1];
    for (const auto& seed : large ? MakeLargeSeeds() : MakeSeeds())
    {
        // No bytes means that making the seed failed. Even the seed of an empty text must
        // therefore carry something, namely its type code.
        if (seed.second.empty())
        {
            std::fprintf(stderr, "cannot make %s\n", seed.first.c_str());
            return 1;
        }
        const std::string path = std::string(folder) + "/" + seed.first;
        // Binary mode matters on Windows, where text mode would write each 0x0A byte as two bytes
        // and spoil the payload. The folder must exist already, as fopen does not create it.
        std::FILE* file = std::fopen(path.c_str(), "wb");
        // A short write, as on a full disk, counts as a failure too. In that case the file is
        // still open and is closed below; after a failed open there is nothing to close.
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
