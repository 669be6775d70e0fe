// The proxy of the environment: the NO_PROXY rules and the proxy URL's parts (the WinHTTP
// backend's own reading), and a download through a loopback proxy that asks for a Basic login
// (libcurl here; tests/win32/proxy_test.cpp runs WinHTTP against the same proxy).

#include "core/platform/http.hpp"
#include "core/platform/proxy_environment.hpp"
#include "support/fake_host.hpp"
#include "support/http_server.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace karv {
namespace {

using ::testing::HasSubstr;

TEST(NoProxy, NamesHostsAndTheDomainsTheyAreIn) {
    struct Case {
        const char* list;
        const char* host;
        bool bypass;
    };
    const Case cases[] = {
        {"example.com", "example.com", true},
        {"example.com", "www.example.com", true},
        {".example.com", "www.example.com", true},
        {".example.com", "example.com", true},
        {"example.com", "notexample.com", false},
        {"example.com", "example.com.evil.test", false},
        {"www.example.com", "example.com", false},
        {"*", "anything.test", true},
        {"*.example.com", "www.example.com", false}, // "*" is a wildcard only on its own
        {" other.test , Example.COM ", "WWW.example.com", true},
        {"other.test,,", "example.com", false},
        {"", "example.com", false},
        {"example.com", "www.example.com.", true},
        {"127.0.0.1", "127.0.0.1", true},
        {"0.0.1", "127.0.0.1", false},
        {".0.0.1", "127.0.0.1", false},
        {"::1", "[::1]", true},
        {"[::1]", "::1", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::no_proxy_matches(c.list, c.host), c.bypass)
            << "NO_PROXY=\"" << c.list << "\", host " << c.host;
}

TEST(ProxyUrl, GivesTheAddressAndTheDecodedLogin) {
    struct Case {
        const char* url;
        const char* address;
        const char* username;
        const char* password;
    };
    const Case cases[] = {
        {"http://proxy.example:3128", "proxy.example:3128", "", ""},
        {"proxy.example:3128/", "proxy.example:3128", "", ""},
        {"http://me:secret@proxy.example:3128", "proxy.example:3128", "me", "secret"},
        {"http://me%40corp:p%40ss%20w%C3%B6rd@proxy.example:8080/", "proxy.example:8080", "me@corp",
         "p@ss w\xC3\xB6rd"},
        {"http://me:p@ss@proxy.example", "proxy.example", "me", "p@ss"},
        {"http://me@proxy.example", "proxy.example", "me", ""},
        {"http://me:100%@[::1]:3128", "[::1]:3128", "me", "100%"},
    };
    for (const auto& c : cases) {
        auto proxy = platform::parse_proxy_url(c.url);
        ASSERT_TRUE(proxy.has_value()) << c.url;
        EXPECT_EQ(proxy->address, c.address) << c.url;
        EXPECT_EQ(proxy->username, c.username) << c.url;
        EXPECT_EQ(proxy->password, c.password) << c.url;
    }
    for (const char* url : {"", "http://", "http://me:pw@", "http://:3128"})
        EXPECT_FALSE(platform::parse_proxy_url(url).has_value()) << url;
}

class ThroughAProxy : public ::testing::Test {
  protected:
    ThroughAProxy() {
        for (const char* name : {"ALL_PROXY", "all_proxy", "HTTPS_PROXY", "https_proxy",
                                 "HTTP_PROXY", "http_proxy", "NO_PROXY", "no_proxy"})
            host.set_env(name, std::nullopt);
        server.serve("/file", {.body = "through"});
        server.require_proxy_login("me@corp", "p@ss w\xC3\xB6rd");
    }
    // The proxy's URL with the login in it, escaped as a URL's user part is.
    std::string proxy_with_login(const std::string& login) const {
        return "http://" + login + "@" + server.proxy_address().substr(7);
    }

    test::FakeHost host;
    test::HttpServer server;
};

TEST_F(ThroughAProxy, TheLoginOfTheProxyUrlReachesTheProxy) {
    host.set_env("ALL_PROXY", proxy_with_login("me%40corp:p%40ss%20w%C3%B6rd"));
    // A host only the proxy can reach.
    auto body = platform::http_get_text("http://files.example.test/file");
    ASSERT_TRUE(body.ok()) << body.error().text();
    EXPECT_EQ(*body, "through");
    EXPECT_GE(server.proxied_requests(), 1);

    host.set_env("ALL_PROXY", proxy_with_login("me%40corp:wrong"));
    auto refused = platform::http_get_text("http://files.example.test/file");
    ASSERT_FALSE(refused.ok());
    EXPECT_THAT(refused.error().text(), HasSubstr("407"));

    host.set_env("ALL_PROXY", server.proxy_address());
    auto anonymous = platform::http_get_text("http://files.example.test/file");
    ASSERT_FALSE(anonymous.ok());
    EXPECT_THAT(anonymous.error().text(), HasSubstr("407"));
}

// The server is the proxy and the destination at once: a request that bypasses the proxy
// reaches it directly, in origin form.
TEST_F(ThroughAProxy, NoProxyListsTheHostsThatGoStraightToTheServer) {
    struct Case {
        const char* no_proxy;
        bool proxied;
    };
    const Case cases[] = {{"", true},
                          {"localhost", false},
                          {".localhost", false},
                          {"*", false},
                          {"LOCALHOST", false},
                          {"other.test", true},
                          {"calhost", true},
                          {"other.test, localhost", false}};
    host.set_env("ALL_PROXY", proxy_with_login("me%40corp:p%40ss%20w%C3%B6rd"));
    std::string url = "http://localhost:" + server.url().substr(server.url().rfind(':') + 1);
    for (const auto& c : cases) {
        host.set_env("NO_PROXY", std::string(c.no_proxy));
        int before = server.proxied_requests();
        auto body = platform::http_get_text(url + "/file");
        ASSERT_TRUE(body.ok()) << c.no_proxy << ": " << body.error().text();
        EXPECT_EQ(server.proxied_requests() > before, c.proxied) << "NO_PROXY=" << c.no_proxy;
    }
}

} // namespace
} // namespace karv
