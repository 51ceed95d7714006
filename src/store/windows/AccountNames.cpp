// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/windows/AccountNames.h"

#include "win32/FileHandle.h"

#include <aclapi.h>
#include <sddl.h>

#include <vector>

// Turns Windows security identifiers into text and account names. currentUser and ownerOf each get
// an identifier that points into a larger block, and textOf copies it out as text before that
// block is freed. nameOf asks Windows for the account and falls back on textOf where the lookup
// fails.
QString AccountNames::textOf(PSID sid)
{
    wchar_t *text = nullptr;
    if (!sid || !ConvertSidToStringSidW(sid, &text))
        return {};
    const QString result = QString::fromWCharArray(text);
    LocalFree(text);
    return result;
}

QString AccountNames::currentUser()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    const FileHandle held(token);
    DWORD needed = 0;
    // Asked without a buffer, this call fails by design and only sets needed; the second call
    // fills a buffer of that size.
    GetTokenInformation(token, TokenUser, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    if (needed == 0 || !GetTokenInformation(token, TokenUser, buffer.data(), needed, &needed))
        return {};
    return textOf(reinterpret_cast<const TOKEN_USER *>(buffer.data())->User.Sid);
}

QString AccountNames::ownerOf(HANDLE object)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(object, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor)
        != ERROR_SUCCESS)
        return {};
    // owner points into descriptor, so the text is made before the descriptor is freed, and owner
    // is never freed itself.
    const QString text = textOf(owner);
    LocalFree(descriptor);
    return text;
}

QString AccountNames::nameOf(PSID sid)
{
    wchar_t name[256], domain[256];
    DWORD nameLength = 256, domainLength = 256;
    SID_NAME_USE use {};
    // A null identifier ends as empty text, an unknown account as its "S-1-..." form.
    if (!sid || !LookupAccountSidW(nullptr, sid, name, &nameLength, domain, &domainLength, &use))
        return textOf(sid);
    const QString user = QString::fromWCharArray(name, int(nameLength));
    return domainLength ? QString::fromWCharArray(domain, int(domainLength)) + u'\\' + user : user;
}

QString AccountNames::nameOf(const QString &sid)
{
    PSID binary = nullptr;
    // Text that does not parse as an identifier comes back unchanged.
    if (!ConvertStringSidToSidW(reinterpret_cast<const wchar_t *>(sid.utf16()), &binary))
        return sid;
    const QString name = nameOf(binary);
    LocalFree(binary);
    return name;
}
