// Generic credentials of the Windows Credential Manager. The secret is kept as UTF-16LE, as
// `cmdkey /generic:<target> /user:<user> /pass` stores it.

#include "core/platform/credentials.hpp"

#include "core/platform/utf16_text.hpp"
#include "core/platform/win32/text.hpp"

#include <windows.h>
// after windows.h, which it needs
#include <wincred.h>

namespace karv::platform {

Result<std::optional<Credential>> read_credential(std::string_view target) {
    PCREDENTIALW stored = nullptr;
    if (!CredReadW(win32::widen(target).c_str(), CRED_TYPE_GENERIC, 0, &stored)) {
        DWORD code = GetLastError();
        if (code == ERROR_NOT_FOUND)
            return std::optional<Credential>();
        return io_error(static_cast<int>(code));
    }
    Credential credential;
    if (stored->UserName)
        credential.user = win32::narrow(stored->UserName);
    credential.secret = utf8_from_utf16le(std::string_view(
        reinterpret_cast<const char*>(stored->CredentialBlob), stored->CredentialBlobSize));
    while (!credential.secret.empty() && credential.secret.back() == '\0')
        credential.secret.pop_back();
    CredFree(stored);
    return std::optional<Credential>(std::move(credential));
}

Status write_credential(std::string_view target, const Credential& credential) {
    std::wstring wide_target = win32::widen(target);
    std::wstring wide_user = win32::widen(credential.user);
    std::string blob = utf16le_from_utf8(credential.secret);
    CREDENTIALW entry{};
    entry.Type = CRED_TYPE_GENERIC;
    entry.TargetName = wide_target.data();
    entry.UserName = wide_user.data();
    entry.CredentialBlob = reinterpret_cast<LPBYTE>(blob.data());
    entry.CredentialBlobSize = static_cast<DWORD>(blob.size());
    entry.Persist = CRED_PERSIST_LOCAL_MACHINE;
    BOOL written = CredWriteW(&entry, 0);
    SecureZeroMemory(blob.data(), blob.size());
    if (!written)
        return io_error(static_cast<int>(GetLastError()));
    return success();
}

Status delete_credential(std::string_view target) {
    if (!CredDeleteW(win32::widen(target).c_str(), CRED_TYPE_GENERIC, 0)) {
        DWORD code = GetLastError();
        if (code != ERROR_NOT_FOUND)
            return io_error(static_cast<int>(code));
    }
    return success();
}

} // namespace karv::platform
