/*
 * Fills two plain data records for family editing: one names a main service, a main document, a
 * family file and a family, the other holds two service guids, a request port and a map from main
 * document path to name. Public methods hand their values unchanged to the double-underscore
 * accessors. No value is checked and the bool results are true in every case, so a caller has to
 * validate its input beforehand.
 */
#include "EditFamilySharedContent.h"

#include "ZtInplaceEditModule.h"

#include <utility>

namespace varo
{
    ZT_DEFINE_DB_CLASS(EditFamilySharedContent)

    EditFamilySharedContent::EditFamilySharedContent() { InitializeObject(); }
    // Copies and moves are memberwise and do not run InitializeObject; of the constructors, the
    // default one alone does.
    EditFamilySharedContent::EditFamilySharedContent(const EditFamilySharedContent& other) = default;
    EditFamilySharedContent::EditFamilySharedContent(EditFamilySharedContent&& other) noexcept = default;
    EditFamilySharedContent& EditFamilySharedContent::operator=(const EditFamilySharedContent& other) = default;
    EditFamilySharedContent& EditFamilySharedContent::operator=(EditFamilySharedContent&& other) noexcept = default;
    EditFamilySharedContent::~EditFamilySharedContent() = default;

    bool EditFamilySharedContent::SetMainServiceGuid(const std::wstring& value)
    {
        SetMainServiceGuid__(value);
        return true;
    }

    bool EditFamilySharedContent::SetMainDocumentPath(const std::wstring& value)
    {
        SetMainDocumentPath__(value);
        return true;
    }

    bool EditFamilySharedContent::SetEditFamilyFilePath(const std::wstring& value)
    {
        SetEditFamilyFilePath__(value);
        return true;
    }

    bool EditFamilySharedContent::SetFamilyName(const std::wstring& value)
    {
        SetFamilyName__(value);
        return true;
    }

    ZT_DEFINE_DB_CLASS(LoadFamilyToProjectSharedContent)

    LoadFamilyToProjectSharedContent::LoadFamilyToProjectSharedContent() { InitializeObject(); }
    LoadFamilyToProjectSharedContent::LoadFamilyToProjectSharedContent(const LoadFamilyToProjectSharedContent& other) =
        default;
    LoadFamilyToProjectSharedContent::LoadFamilyToProjectSharedContent(
        LoadFamilyToProjectSharedContent&& other) noexcept = default;
    LoadFamilyToProjectSharedContent& LoadFamilyToProjectSharedContent::operator=(
        const LoadFamilyToProjectSharedContent& other) = default;
    LoadFamilyToProjectSharedContent& LoadFamilyToProjectSharedContent::operator=(
        LoadFamilyToProjectSharedContent&& other) noexcept = default;
    LoadFamilyToProjectSharedContent::~LoadFamilyToProjectSharedContent() = default;

    bool LoadFamilyToProjectSharedContent::SetMainServiceGuid(const std::wstring& value)
    {
        SetMainServiceGuid__(value);
        return true;
    }

    bool LoadFamilyToProjectSharedContent::SetFamilyServiceGuid(const std::wstring& value)
    {
        SetFamilyServiceGuid__(value);
        return true;
    }

    // The parameter type limits the port to 0..65535. A wider integer is narrowed at the call, so
    // 65536 would arrive here as 0.
    bool LoadFamilyToProjectSharedContent::SetRequestPort(uint16_t port)
    {
        SetRequestPort__(port);
        return true;
    }

    bool LoadFamilyToProjectSharedContent::AddMainDocumentPathToNameMap(const std::wstring& path,
                                                                        const std::wstring& name)
    {
        std::pair<std::wstring, std::wstring> entry(path, name);
        // insert does not overwrite: a path already in the map keeps its first name, and the
        // result is still true.
        GetMainDocumentPathToNameMapFW__().insert(std::move(entry));
        return true;
    }

    // Since adding keeps existing names, clear the map before refilling it with changed ones.
    void LoadFamilyToProjectSharedContent::ClearMainDocumentPathToNameMap()
    {
        GetMainDocumentPathToNameMapFW__().clear();
    }
}
