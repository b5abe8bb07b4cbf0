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
        /// A copy of the other object.
        EditFamilySharedContent(const EditFamilySharedContent& other);
        /// Takes over the content of the other object.
        EditFamilySharedContent(EditFamilySharedContent&& other) noexcept;
        /// Copies the content of the other object.
        EditFamilySharedContent& operator=(const EditFamilySharedContent& other);
        /// Takes over the content of the other object.
        EditFamilySharedContent& operator=(EditFamilySharedContent&& other) noexcept;
        ~EditFamilySharedContent() override;

        /// GUID text of the project application's service that asks for the edit.
        const std::wstring& GetMainServiceGuid() const { return GetMainServiceGuid__(); }
        /// The main document path.
        const std::wstring& GetMainDocumentPath() const { return GetMainDocumentPath__(); }
        /// The edit family file path.
        const std::wstring& GetEditFamilyFilePath() const { return GetEditFamilyFilePath__(); }
        /// The family name.
        const std::wstring& GetFamilyName() const { return GetFamilyName__(); }

        /// Setters (observers are told of each write, see RpcSharedObject); always true.
        bool SetMainServiceGuid(const std::wstring& value);
        /// Sets the main document path.
        bool SetMainDocumentPath(const std::wstring& value);
        /// Sets the edit family file path.
        bool SetEditFamilyFilePath(const std::wstring& value);
        /// Sets the family name.
        bool SetFamilyName(const std::wstring& value);

        /// Sets nothing: a new record starts with its default values (hosts need not call it).
        void InitializeObject() {}
    };

    /// The load-family-to-project request: the family editor's reply after the in-place edit, asking the project
    /// application to load the edited family back. It names the family service and the port the request comes from.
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
        /// A copy of the other object.
        LoadFamilyToProjectSharedContent(const LoadFamilyToProjectSharedContent& other);
        /// Takes over the content of the other object.
        LoadFamilyToProjectSharedContent(LoadFamilyToProjectSharedContent&& other) noexcept;
        /// Copies the content of the other object.
        LoadFamilyToProjectSharedContent& operator=(const LoadFamilyToProjectSharedContent& other);
        /// Takes over the content of the other object.
        LoadFamilyToProjectSharedContent& operator=(LoadFamilyToProjectSharedContent&& other) noexcept;
        ~LoadFamilyToProjectSharedContent() override;

        /// GUID texts of the project application's and of the family editor's service.
        const std::wstring& GetMainServiceGuid() const { return GetMainServiceGuid__(); }
        /// The GUID text of the family editor's service.
        const std::wstring& GetFamilyServiceGuid() const { return GetFamilyServiceGuid__(); }
        /// The request port.
        uint16_t GetRequestPort() const { return GetRequestPort__(); }
        /// Project document path to document name, ordered by path (compared code unit by code
        /// unit, so case matters).
        const std::map<std::wstring, std::wstring>& GetMainDocumentPathToNameMap() const
        {
            return GetMainDocumentPathToNameMap__();
        }

        /// Announced writes; always true.
        bool SetMainServiceGuid(const std::wstring& value);
        /// Sets the GUID text of the family editor's service.
        bool SetFamilyServiceGuid(const std::wstring& value);
        /// Sets the request port.
        bool SetRequestPort(uint16_t port);

        /// Adds one project document (its path and name); a path already present keeps its first
        /// name. Observers are told before the change only. Always true.
        bool AddMainDocumentPathToNameMap(const std::wstring& path, const std::wstring& name);
        /// Removes every document; observers are told before the change only.
        void ClearMainDocumentPathToNameMap();

        /// Sets nothing: a new record starts with its default values (hosts need not call it).
        void InitializeObject() {}
    };
}
