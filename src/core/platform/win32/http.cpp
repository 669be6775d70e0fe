// HTTP through WinHTTP. The proxy comes from the environment variables that other HTTP clients
// read (ALL_PROXY, HTTPS_PROXY or HTTP_PROXY by scheme, NO_PROXY; see proxy_environment.hpp),
// and only from them: without such a variable the request goes straight to the server. The
// login of the proxy's URL answers a proxy that asks for one (407). A stall is WinHTTP's
// receive time-out.

#include "core/platform/http.hpp"

#include "core/platform/http_head.hpp"
#include "core/platform/proxy_environment.hpp"
#include "core/text/ascii.hpp"

#include "core/platform/win32/text.hpp"

#include <fmt/format.h>

#include <windows.h>
#include <winhttp.h>

#include <vector>

namespace karv::platform {

namespace {

struct Handle {
    HINTERNET h = nullptr;
    Handle() = default;
    explicit Handle(HINTERNET handle) : h(handle) {}
    Handle(Handle&& other) noexcept : h(std::exchange(other.h, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept {
        std::swap(h, other.h);
        return *this;
    }
    ~Handle() {
        if (h)
            WinHttpCloseHandle(h);
    }
};

// WinHTTP's own wording of its error codes lives in winhttp.dll.
std::string failure_text(DWORD code) {
    wchar_t* buffer = nullptr;
    DWORD flags =
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;
    HMODULE module = nullptr;
    if (code >= 12000 && code < 13000) {
        module = GetModuleHandleW(L"winhttp.dll");
        if (module)
            flags |= FORMAT_MESSAGE_FROM_HMODULE;
    }
    DWORD n =
        FormatMessageW(flags, module, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text(buffer ? buffer : L"", n);
    if (buffer)
        LocalFree(buffer);
    std::string narrow(karv::text::trim(win32::narrow(text)));
    if (narrow.empty())
        narrow = "HTTP request failed";
    return fmt::format("{} (os error {})", narrow, code);
}

Error last_failure(const HttpOptions& options) {
    DWORD code = GetLastError();
    if (code == ERROR_WINHTTP_TIMEOUT)
        return stall_error(options.stall_timeout);
    return Error::process(failure_text(code));
}

Handle open_session(const std::optional<ProxyServer>& proxy) {
    if (proxy) {
        std::wstring name = win32::widen(proxy->address);
        return Handle(WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NAMED_PROXY, name.c_str(),
                                  WINHTTP_NO_PROXY_BYPASS, 0));
    }
    return Handle(WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                              WINHTTP_NO_PROXY_BYPASS, 0));
}

// The strongest scheme both sides know, as WinHTTP's own guidance orders them.
DWORD chosen_scheme(DWORD supported) {
    for (DWORD scheme : {WINHTTP_AUTH_SCHEME_NEGOTIATE, WINHTTP_AUTH_SCHEME_NTLM,
                         WINHTTP_AUTH_SCHEME_DIGEST, WINHTTP_AUTH_SCHEME_BASIC})
        if (supported & scheme)
            return scheme;
    return 0;
}

// Hands the proxy's login to the request after a 407; false when the proxy offers no scheme
// WinHTTP can answer with.
bool set_proxy_login(HINTERNET request, const ProxyServer& proxy) {
    DWORD supported = 0, first = 0, target = 0;
    if (!WinHttpQueryAuthSchemes(request, &supported, &first, &target))
        return false;
    DWORD scheme = chosen_scheme(supported);
    if (scheme == 0)
        return false;
    std::wstring user = win32::widen(proxy.username);
    std::wstring password = win32::widen(proxy.password);
    return WinHttpSetCredentials(request, WINHTTP_AUTH_TARGET_PROXY, scheme, user.c_str(),
                                 password.c_str(), nullptr) != FALSE;
}

DWORD status_code(HINTERNET request) {
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
        return 0;
    return status;
}

std::optional<std::wstring> query_text(HINTERNET request, DWORD what) {
    DWORD size = 0;
    WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER,
                        &size, WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return std::nullopt;
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    if (!WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size,
                             WINHTTP_NO_HEADER_INDEX))
        return std::nullopt;
    text.resize(size / sizeof(wchar_t));
    return text;
}

} // namespace

struct HttpStream::Impl {
    Handle session;
    Handle connection;
    Handle request;
    HttpOptions options;
    std::uint32_t status = 0;
    HttpHeaders headers;
};

HttpStream::HttpStream(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HttpStream::HttpStream(HttpStream&&) noexcept = default;
HttpStream& HttpStream::operator=(HttpStream&&) noexcept = default;
HttpStream::~HttpStream() = default;

Result<HttpStream> HttpStream::open(std::string_view url, const HttpOptions& options) {
    std::wstring wide_url = win32::widen(url);
    URL_COMPONENTSW parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    parts.dwSchemeLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(wide_url.c_str(), 0, 0, &parts))
        return Error::process(failure_text(GetLastError()));
    bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
    path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (path.empty())
        path = L"/";

    auto impl = std::make_unique<Impl>();
    impl->options = options;
    auto proxy = environment_proxy(secure, win32::narrow(host));
    impl->session = open_session(proxy);
    if (!impl->session.h)
        return last_failure(options);
    int connect = static_cast<int>(options.connect_timeout.count());
    int stall = static_cast<int>(options.stall_timeout.count());
    WinHttpSetTimeouts(impl->session.h, 0, connect, stall, stall);
    impl->connection = Handle(WinHttpConnect(impl->session.h, host.c_str(), parts.nPort, 0));
    if (!impl->connection.h)
        return last_failure(options);
    impl->request = Handle(WinHttpOpenRequest(impl->connection.h, L"GET", path.c_str(), nullptr,
                                              WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                              secure ? WINHTTP_FLAG_SECURE : 0));
    if (!impl->request.h)
        return last_failure(options);
    // A proxy that asks for a login gets the one of its URL, once; a second 407 stands.
    bool login_sent = false;
    DWORD status = 0;
    for (;;) {
        if (!WinHttpSendRequest(impl->request.h, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                                WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
            !WinHttpReceiveResponse(impl->request.h, nullptr))
            return last_failure(options);
        status = status_code(impl->request.h);
        if (status == 0)
            return last_failure(options);
        if (status != HTTP_STATUS_PROXY_AUTH_REQ || login_sent || !proxy ||
            proxy->username.empty() || !set_proxy_login(impl->request.h, *proxy))
            break;
        login_sent = true;
    }
    impl->status = status;
    if (status >= 400) {
        auto reason = query_text(impl->request.h, WINHTTP_QUERY_STATUS_TEXT);
        std::string text = fmt::format("HTTP status {}", status);
        if (reason && !reason->empty())
            text += " " + win32::narrow(*reason);
        return Error::process(text);
    }

    if (auto raw = query_text(impl->request.h, WINHTTP_QUERY_RAW_HEADERS_CRLF)) {
        std::string all = win32::narrow(*raw);
        std::size_t start = 0;
        while (start < all.size()) {
            auto end = all.find('\n', start);
            if (end == std::string::npos)
                end = all.size();
            std::string_view line(all.data() + start, end - start);
            if (!line.starts_with("HTTP/"))
                add_header_line(impl->headers, line);
            start = end + 1;
        }
    }
    return HttpStream(std::move(impl));
}

std::uint32_t HttpStream::status() const {
    return impl_->status;
}

std::optional<std::string> HttpStream::header(std::string_view name) const {
    return find_header(impl_->headers, name);
}

Result<std::size_t> HttpStream::read(std::span<std::byte> buffer) {
    DWORD count = 0;
    DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1u << 30));
    if (!WinHttpReadData(impl_->request.h, buffer.data(), wanted, &count))
        return last_failure(impl_->options);
    return static_cast<std::size_t>(count);
}

} // namespace karv::platform
