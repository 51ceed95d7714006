// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/AccessRightsCopy.h"

#include "store/windows/AccountNames.h"

#include "win32/SystemErrorText.h"

#include <windows.h>
#include <aclapi.h>

#include <cstring>
#include <optional>
#include <vector>

namespace {

// A file's security descriptor as the file system keeps it: self-relative,
// with the parts asked for.
class SecurityDescriptor {
public:
    // Nothing where the file system keeps no security descriptors.
    static std::optional<SecurityDescriptor> of(HANDLE file, SECURITY_INFORMATION parts, DWORD &error)
    {
        SecurityDescriptor descriptor;
        DWORD needed = 0;
        GetKernelObjectSecurity(file, parts, nullptr, 0, &needed);
        error = GetLastError();
        if (error != ERROR_INSUFFICIENT_BUFFER)
            return std::nullopt;
        descriptor.bytes.resize(needed);
        if (!GetKernelObjectSecurity(file, parts, descriptor.get(), needed, &needed)) {
            error = GetLastError();
            return std::nullopt;
        }
        error = ERROR_SUCCESS;
        return descriptor;
    }

    PSECURITY_DESCRIPTOR get() { return bytes.data(); }

    // The access list, or null where it has none (which grants everyone
    // everything) or a null one.
    PACL dacl()
    {
        BOOL present = FALSE, defaulted = FALSE;
        PACL list = nullptr;
        if (!GetSecurityDescriptorDacl(get(), &present, &list, &defaulted) || !present)
            return nullptr;
        return list;
    }

    PSID owner()
    {
        PSID sid = nullptr;
        BOOL defaulted = FALSE;
        return GetSecurityDescriptorOwner(get(), &sid, &defaulted) ? sid : nullptr;
    }

    // Whether the list keeps out the entries of its folder.
    bool isProtected()
    {
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        return GetSecurityDescriptorControl(get(), &control, &revision) && (control & SE_DACL_PROTECTED);
    }

private:
    std::vector<BYTE> bytes;
};

// The entries of a list, in their order, each as its bytes.
std::vector<std::vector<BYTE>> entriesOf(PACL list)
{
    std::vector<std::vector<BYTE>> entries;
    if (!list)
        return entries;
    for (DWORD i = 0; i < list->AceCount; ++i) {
        void *entry = nullptr;
        if (!GetAce(list, i, &entry))
            return {};
        const auto *header = static_cast<const ACE_HEADER *>(entry);
        const auto *begin = static_cast<const BYTE *>(entry);
        entries.emplace_back(begin, begin + header->AceSize);
    }
    return entries;
}

bool sameList(PACL a, PACL b)
{
    return (a == nullptr) == (b == nullptr) && entriesOf(a) == entriesOf(b);
}

// Whether the list has an entry for OWNER RIGHTS, which stands for whoever
// owns the file.
bool namesOwnerRights(PACL list)
{
    SID_IDENTIFIER_AUTHORITY creator = SECURITY_CREATOR_SID_AUTHORITY;
    PSID ownerRights = nullptr;
    if (!list || !AllocateAndInitializeSid(&creator, 1, SECURITY_CREATOR_OWNER_RIGHTS_RID, 0, 0, 0, 0, 0, 0, 0, &ownerRights))
        return false;
    bool found = false;
    for (DWORD i = 0; i < list->AceCount && !found; ++i) {
        void *entry = nullptr;
        if (!GetAce(list, i, &entry))
            continue;
        const auto type = static_cast<const ACE_HEADER *>(entry)->AceType;
        // The allowed and denied entries have their SID at the same place.
        if (type == ACCESS_ALLOWED_ACE_TYPE || type == ACCESS_DENIED_ACE_TYPE)
            found = EqualSid(&static_cast<ACCESS_ALLOWED_ACE *>(entry)->SidStart, ownerRights);
    }
    FreeSid(ownerRights);
    return found;
}

bool sameOwner(PSID a, PSID b)
{
    return a && b && EqualSid(a, b);
}

// The attributes that a file keeps through a save, and its creation time.
void copyBasicInformation(HANDLE from, HANDLE to)
{
    FILE_BASIC_INFO file {}, made {};
    if (!GetFileInformationByHandleEx(from, FileBasicInfo, &file, sizeof file)
        || !GetFileInformationByHandleEx(to, FileBasicInfo, &made, sizeof made))
        return;
    constexpr DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE
        | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    made.CreationTime = file.CreationTime;
    made.FileAttributes = (made.FileAttributes & ~kept) | (file.FileAttributes & kept);
    if (made.FileAttributes == 0)
        made.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    // Zero leaves a time as it is.
    made.LastAccessTime.QuadPart = made.LastWriteTime.QuadPart = made.ChangeTime.QuadPart = 0;
    SetFileInformationByHandle(to, FileBasicInfo, &made, sizeof made);
}

} // namespace

QString AccessRightsCopy::copy(qintptr fromHandle, qintptr toHandle, const QString &)
{
    const auto from = reinterpret_cast<HANDLE>(fromHandle);
    const auto to = reinterpret_cast<HANDLE>(toHandle);
    copyBasicInformation(from, to);
    DWORD error = ERROR_SUCCESS;
    std::optional<SecurityDescriptor> file =
        SecurityDescriptor::of(from, DACL_SECURITY_INFORMATION | OWNER_SECURITY_INFORMATION, error);
    if (!file) {
        if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION)
            return {};
        return SystemErrorText::of(error);
    }
    // Set only where the new file did not get the same from its folder, and
    // then as it is, its entries from the folder included: the high-level
    // calls would take those anew from the folder, which may have changed
    // since the file was made.
    DWORD setError = ERROR_SUCCESS;
    std::optional<SecurityDescriptor> before = SecurityDescriptor::of(to, DACL_SECURITY_INFORMATION, error);
    const bool same = before && sameList(file->dacl(), before->dacl()) && file->isProtected() == before->isProtected();
    if (!same && !SetKernelObjectSecurity(to, DACL_SECURITY_INFORMATION, file->get()))
        setError = GetLastError();
    // Only an administrator may give a file another owner than itself.
    SetKernelObjectSecurity(to, OWNER_SECURITY_INFORMATION, file->get());

    std::optional<SecurityDescriptor> made =
        SecurityDescriptor::of(to, DACL_SECURITY_INFORMATION | OWNER_SECURITY_INFORMATION, error);
    if (!made)
        return SystemErrorText::of(error);
    if (!sameList(file->dacl(), made->dacl()) || file->isProtected() != made->isProtected()) {
        return listNotKept(setError != ERROR_SUCCESS ? SystemErrorText::of(setError) : QString());
    }
    if (!sameOwner(file->owner(), made->owner()) && namesOwnerRights(made->dacl())) {
        const QString owner = AccountNames::nameOf(file->owner());
        return QStringLiteral("a save would make you its owner in place of %1, and its access list gives rights to "
                              "whoever owns it (an OWNER RIGHTS entry); an administrator can give %1 those rights "
                              "by an entry of its own")
            .arg(owner);
    }
    return {};
}
