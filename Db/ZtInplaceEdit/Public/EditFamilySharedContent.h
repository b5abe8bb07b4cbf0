#pragma once

#include "NdbMap.h"
#include "RpcSharedObject.h"
#include "ZtInplaceEditExport.h"

#include <cstdint>
#include <map>
#include <string>

namespace varo
{
    /// The two records of a family-editing exchange. EditFamilySharedContent accompanies a request to
    /// edit a family in the family editor: the requesting service of the project application, the
    /// project document, the family file and the family name. LoadFamilyToProjectSharedContent
    /// accompanies loading the edited family back into projects: the services of both applications,
    /// the port of the request and the project documents concerned (path to name). Both travel as
    /// stored objects in message data; the library fills and reads none of their values itself.
    class ZT_INPLACEEDIT_API EditFamilySharedContent : public RpcSharedObject
    {
        VARO_DECLARE_DB_CLASS(varo::EditFamilySharedContent, varo::RpcSharedObject,
                              "A49A6F25 - 9E68 - 48C2 - B4F0 - D7DFAC91FEB3")
        VARO_DB_PROPERTY(std::wstring, MainServiceGuid)
        VARO_DB_PROPERTY(std::wstring, MainDocumentPath)
        VARO_DB_PROPERTY(std::wstring, EditFamilyFilePath)
        VARO_DB_PROPERTY(std::wstring, FamilyName)
        VARO_END_DB_PROPERTIES()

    public:
        EditFamilySharedContent();
        EditFamilySharedContent(const EditFamilySharedContent& other);
        EditFamilySharedContent(EditFamilySharedContent&& other) noexcept;
        EditFamilySharedContent& operator=(const EditFamilySharedContent& other);
        EditFamilySharedContent& operator=(EditFamilySharedContent&& other) noexcept;
        ~EditFamilySharedContent() override;

        /// GUID text of the project application's service that asks for the edit.
        const std::wstring& GetMainServiceGuid() const { return GetMainServiceGuid__(); }
        const std::wstring& GetMainDocumentPath() const { return GetMainDocumentPath__(); }
        const std::wstring& GetEditFamilyFilePath() const { return GetEditFamilyFilePath__(); }
        const std::wstring& GetFamilyName() const { return GetFamilyName__(); }

        /// Announced writes; always true.
        bool SetMainServiceGuid(const std::wstring& value);
        bool SetMainDocumentPath(const std::wstring& value);
        bool SetEditFamilyFilePath(const std::wstring& value);
        bool SetFamilyName(const std::wstring& value);

        void InitializeObject() {}
    };

    class ZT_INPLACEEDIT_API LoadFamilyToProjectSharedContent : public RpcSharedObject
    {
        VARO_DECLARE_DB_CLASS(varo::LoadFamilyToProjectSharedContent, varo::RpcSharedObject,
                              "DDB63CEE - 12FA - 4FB3 - A317 - 0B7F8E4E6FA7")
        VARO_DB_PROPERTY(std::wstring, MainServiceGuid)
        VARO_DB_PROPERTY(std::wstring, FamilyServiceGuid)
        VARO_DB_PROPERTY(uint16_t, RequestPort)
        VARO_DB_MAP_PROPERTY(std::wstring, std::wstring, MainDocumentPathToNameMap)
        VARO_END_DB_PROPERTIES()

    public:
        LoadFamilyToProjectSharedContent();
        LoadFamilyToProjectSharedContent(const LoadFamilyToProjectSharedContent& other);
        LoadFamilyToProjectSharedContent(LoadFamilyToProjectSharedContent&& other) noexcept;
        LoadFamilyToProjectSharedContent& operator=(const LoadFamilyToProjectSharedContent& other);
        LoadFamilyToProjectSharedContent& operator=(LoadFamilyToProjectSharedContent&& other) noexcept;
        ~LoadFamilyToProjectSharedContent() override;

        /// GUID texts of the project application's and of the family editor's service.
        const std::wstring& GetMainServiceGuid() const { return GetMainServiceGuid__(); }
        const std::wstring& GetFamilyServiceGuid() const { return GetFamilyServiceGuid__(); }
        uint16_t GetRequestPort() const { return GetRequestPort__(); }
        /// Project document path to document name, ordered by path (compared code unit by code
        /// unit, so case matters).
        const std::map<std::wstring, std::wstring>& GetMainDocumentPathToNameMap() const
        {
            return GetMainDocumentPathToNameMap__();
        }

        /// Announced writes; always true.
        bool SetMainServiceGuid(const std::wstring& value);
        bool SetFamilyServiceGuid(const std::wstring& value);
        bool SetRequestPort(uint16_t port);

        /// Adds one document; a path already present keeps its first name. Sends the validation
        /// and the pre-change notice only. Always true.
        bool AddMainDocumentPathToNameMap(const std::wstring& path, const std::wstring& name);
        /// Removes every document; sends the validation and the pre-change notice only.
        void ClearMainDocumentPathToNameMap();

        void InitializeObject() {}
    };
}
