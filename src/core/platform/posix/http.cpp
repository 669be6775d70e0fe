// HTTP through libcurl's multi interface, so the caller pulls the body piece by piece and a
// stalled transfer is noticed on the caller's own clock. libcurl takes the proxy from the
// environment (http_proxy, https_proxy, ALL_PROXY, NO_PROXY) by default.

#include "core/platform/http.hpp"

#include "core/platform/http_head.hpp"
#include "core/text/ascii.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace karv::platform {

using Clock = std::chrono::steady_clock;

namespace {

// Body bytes held between the client and the reader before the transfer is paused.
constexpr std::size_t pending_limit = 256 * 1024;

void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

struct HttpStream::Impl {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    char error_buffer[CURL_ERROR_SIZE] = {};
    HttpOptions options;

    std::string pending;
    std::size_t pending_pos = 0;
    bool paused = false;

    bool done = false;
    CURLcode result = CURLE_OK;

    std::uint32_t status = 0;
    HttpHeaders headers;
    bool head_done = false;
    Clock::time_point last_activity = Clock::now();

    ~Impl() {
        if (multi && easy)
            curl_multi_remove_handle(multi, easy);
        if (easy)
            curl_easy_cleanup(easy);
        if (multi)
            curl_multi_cleanup(multi);
    }

    std::size_t available() const { return pending.size() - pending_pos; }

    std::string failure_text() const {
        if (error_buffer[0])
            return error_buffer;
        if (result != CURLE_OK)
            return curl_easy_strerror(result);
        return fmt::format("the server answered with status {}", status);
    }

    static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self) {
        auto& impl = *static_cast<Impl*>(self);
        std::string_view line(data, size * count);
        impl.last_activity = Clock::now();
        if (line.starts_with("HTTP/")) {
            // A new response (after an interim answer or a redirect) starts a new head.
            impl.headers.clear();
            impl.head_done = false;
            auto space = line.find(' ');
            impl.status = space == std::string_view::npos
                              ? 0
                              : static_cast<std::uint32_t>(
                                    std::atoi(std::string(line.substr(space + 1, 3)).c_str()));
            return line.size();
        }
        if (text::trim(line).empty()) {
            bool interim = impl.status < 200;
            bool followed = impl.status >= 300 && impl.status < 400 &&
                            std::any_of(impl.headers.begin(), impl.headers.end(),
                                        [](const auto& h) { return h.first == "location"; });
            impl.head_done = !interim && !followed;
            return line.size();
        }
        add_header_line(impl.headers, line);
        return line.size();
    }

    static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self) {
        auto& impl = *static_cast<Impl*>(self);
        std::size_t n = size * count;
        if (impl.available() >= pending_limit) {
            impl.paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        if (impl.pending_pos > 0) {
            impl.pending.erase(0, impl.pending_pos);
            impl.pending_pos = 0;
        }
        impl.pending.append(data, n);
        impl.last_activity = Clock::now();
        return n;
    }

    // Drives the transfer until the condition holds or the transfer has ended; an error only for
    // a stall.
    template <class Ready> Status pump(Ready ready) {
        while (!ready() && !done) {
            int running = 0;
            curl_multi_perform(multi, &running);
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
                if (message->msg == CURLMSG_DONE) {
                    done = true;
                    result = message->data.result;
                }
            }
            if (ready() || done)
                break;
            auto deadline = last_activity + options.stall_timeout;
            auto now = Clock::now();
            if (now >= deadline)
                return stall_error(options.stall_timeout);
            auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
            wait = std::clamp(wait, std::chrono::milliseconds(1), std::chrono::milliseconds(500));
            curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait.count()) + 1, nullptr);
        }
        return success();
    }
};

HttpStream::HttpStream(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HttpStream::HttpStream(HttpStream&&) noexcept = default;
HttpStream& HttpStream::operator=(HttpStream&&) noexcept = default;
HttpStream::~HttpStream() = default;

Result<HttpStream> HttpStream::open(std::string_view url, const HttpOptions& options) {
    global_init();
    auto impl = std::make_unique<Impl>();
    impl->options = options;
    impl->multi = curl_multi_init();
    impl->easy = curl_easy_init();
    if (!impl->multi || !impl->easy)
        return Error::process("the HTTP client could not be started");
    CURL* easy = impl->easy;
    std::string url_text(url);
    curl_easy_setopt(easy, CURLOPT_URL, url_text.c_str());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, impl->error_buffer);
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#endif
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(options.connect_timeout.count()));
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 128L * 1024L);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::on_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, impl.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::on_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, impl.get());
    if (curl_multi_add_handle(impl->multi, easy) != CURLM_OK)
        return Error::process("the HTTP client could not be started");

    Impl& self = *impl;
    KARV_TRY(self.pump([&] { return self.head_done && self.status < 400; }));
    if (self.done && self.result != CURLE_OK)
        return Error::process(self.failure_text());
    if (self.status >= 400)
        return Error::process(self.failure_text());
    return HttpStream(std::move(impl));
}

std::uint32_t HttpStream::status() const {
    return impl_->status;
}

std::optional<std::string> HttpStream::header(std::string_view name) const {
    return find_header(impl_->headers, name);
}

Result<std::size_t> HttpStream::read(std::span<std::byte> buffer) {
    Impl& self = *impl_;
    KARV_TRY(self.pump([&] { return self.available() > 0; }));
    if (self.available() == 0) {
        if (self.result != CURLE_OK)
            return Error::process(self.failure_text());
        return std::size_t{0};
    }
    std::size_t n = std::min(buffer.size(), self.available());
    std::memcpy(buffer.data(), self.pending.data() + self.pending_pos, n);
    self.pending_pos += n;
    if (self.paused && self.available() < pending_limit) {
        self.paused = false;
        curl_easy_pause(self.easy, CURLPAUSE_CONT);
    }
    return n;
}

} // namespace karv::platform
