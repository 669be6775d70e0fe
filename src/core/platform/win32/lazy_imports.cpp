// The system DLLs of the core that only some commands need, loaded on first use (see
// lazy_import.hpp): downloads (WinHTTP), hashes (CNG), the credential store and the registry
// (advapi32), and elevation (shell32).

#include "core/platform/win32/lazy_import.hpp"

#include <windows.h>

#include <bcrypt.h>
#include <shellapi.h>
#include <wincred.h>
#include <winhttp.h>

namespace {
constexpr NTSTATUS procedure_not_found = static_cast<NTSTATUS>(0xC000007AL);
}

KARV_LAZY_IMPORT(L"winhttp.dll", WinHttpCloseHandle, FALSE)
KARV_LAZY_IMPORT(L"winhttp.dll", WinHttpConnect, nullptr)
KARV_LAZY_IMPORT(L"winhttp.dll", WinHttpCrackUrl, FALSE)
KARV_LAZY_IMPORT(L"winhttp.dll", WinHttpOpen, nullptr)
KARV_LAZY_IMPORT(L"winhttp.dll", WinHttpOpenRequest, nullptr)
KARV_LAZY_IMPORT(L"winhttp.dll", WinHttpQueryAuthSchemes, FALSE)
KARV_LAZY_IMPORT(L"winhttp.dll", WinHttpQueryHeaders, FALSE)
KARV_LAZY_IMPORT(L"winhttp.dll", WinHttpReadData, FALSE)
KARV_LAZY_IMPORT(L"winhttp.dll", WinHttpReceiveResponse, FALSE)
KARV_LAZY_IMPORT(L"winhttp.dll", WinHttpSendRequest, FALSE)
KARV_LAZY_IMPORT(L"winhttp.dll", WinHttpSetCredentials, FALSE)
KARV_LAZY_IMPORT(L"winhttp.dll", WinHttpSetTimeouts, FALSE)

KARV_LAZY_IMPORT(L"bcrypt.dll", BCryptCloseAlgorithmProvider, procedure_not_found)
KARV_LAZY_IMPORT(L"bcrypt.dll", BCryptCreateHash, procedure_not_found)
KARV_LAZY_IMPORT(L"bcrypt.dll", BCryptDestroyHash, procedure_not_found)
KARV_LAZY_IMPORT(L"bcrypt.dll", BCryptFinishHash, procedure_not_found)
KARV_LAZY_IMPORT(L"bcrypt.dll", BCryptGetProperty, procedure_not_found)
KARV_LAZY_IMPORT(L"bcrypt.dll", BCryptHashData, procedure_not_found)
KARV_LAZY_IMPORT(L"bcrypt.dll", BCryptOpenAlgorithmProvider, procedure_not_found)

KARV_LAZY_IMPORT(L"advapi32.dll", CredDeleteW, FALSE)
KARV_LAZY_IMPORT(L"advapi32.dll", CredFree, 0)
KARV_LAZY_IMPORT(L"advapi32.dll", CredReadW, FALSE)
KARV_LAZY_IMPORT(L"advapi32.dll", CredWriteW, FALSE)
KARV_LAZY_IMPORT(L"advapi32.dll", RegCloseKey, ERROR_PROC_NOT_FOUND)
KARV_LAZY_IMPORT(L"advapi32.dll", RegCreateKeyExW, ERROR_PROC_NOT_FOUND)
KARV_LAZY_IMPORT(L"advapi32.dll", RegDeleteTreeW, ERROR_PROC_NOT_FOUND)
KARV_LAZY_IMPORT(L"advapi32.dll", RegDeleteValueW, ERROR_PROC_NOT_FOUND)
KARV_LAZY_IMPORT(L"advapi32.dll", RegEnumKeyExW, ERROR_PROC_NOT_FOUND)
KARV_LAZY_IMPORT(L"advapi32.dll", RegOpenKeyExW, ERROR_PROC_NOT_FOUND)
KARV_LAZY_IMPORT(L"advapi32.dll", RegQueryValueExW, ERROR_PROC_NOT_FOUND)
KARV_LAZY_IMPORT(L"advapi32.dll", RegSetValueExW, ERROR_PROC_NOT_FOUND)

KARV_LAZY_IMPORT(L"shell32.dll", ShellExecuteExW, FALSE)
