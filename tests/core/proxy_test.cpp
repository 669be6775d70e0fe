// The proxy of the environment: the NO_PROXY rules and the proxy URL's parts (the WinHTTP
// backend's own reading), and a download through a loopback proxy that asks for a Basic login
// (libcurl here; tests/win32/proxy_test.cpp runs WinHTTP against the same proxy).

#include "core/platform/proxy_environment.hpp"
#include "support/proxy_login_cases.hpp"

#include <gtest/gtest.h>

namespace karv {
namespace {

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

using ThroughAProxy = test::ProxyLoginCases;

TEST_F(ThroughAProxy, TheLoginOfTheProxyUrlReachesTheProxy) {
    login_of_the_proxy_url_reaches_the_proxy();
}

TEST_F(ThroughAProxy, NoProxyListsTheHostsThatGoStraightToTheServer) {
    no_proxy_lists_the_hosts_that_go_straight_to_the_server();
}

} // namespace
} // namespace karv
