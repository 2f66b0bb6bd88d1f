#include "platform/BrowserProxy.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <sys/stat.h>

using platform::TBrowserEnvironment;
using platform::TProxyFields;

namespace {

TProxyFields Fields(std::string host, std::string port) {
    TProxyFields f;
    f.Changed = true;
    f.Host = std::move(host);
    f.Port = std::move(port);
    return f;
}

const TProxyFields kUnchanged{};

// An environment of fixed variables and a fixed answer of xdg-settings.
TBrowserEnvironment FakeEnv(std::map<std::string, std::string> vars,
                            std::optional<std::string> desktopBrowser = std::nullopt) {
    TBrowserEnvironment env;
    env.GetEnv = [vars](const std::string& name) -> std::optional<std::string> {
        auto it = vars.find(name);
        if (it == vars.end())
            return std::nullopt;
        return it->second;
    };
    env.RunCommand = [desktopBrowser](const std::vector<std::string>& argv) {
        EXPECT_EQ(argv, (std::vector<std::string>{"xdg-settings", "get", "default-web-browser"}));
        return desktopBrowser;
    };
    return env;
}

} // namespace

TEST(BrowserProxy, DefaultBrowserChoosesTheSource) {
    struct Case {
        std::optional<std::string> desktop;
        std::map<std::string, std::string> vars;
        platform::TProxySource expected;
    };
    const Case cases[] = {
        {"firefox-esr.desktop\n", {}, platform::TProxySource::Firefox},
        {"org.mozilla.Firefox.desktop\n", {}, platform::TProxySource::Firefox},
        {"chromium.desktop\n", {}, platform::TProxySource::System},
        {std::nullopt, {{"BROWSER", "/usr/bin/firefox"}}, platform::TProxySource::Firefox},
        {std::nullopt, {{"BROWSER", "w3m"}}, platform::TProxySource::System},
        {std::nullopt, {}, platform::TProxySource::System},
    };
    for (const Case& c : cases) {
        const auto name = platform::DefaultBrowserName(FakeEnv(c.vars, c.desktop));
        EXPECT_EQ(platform::ChooseProxySource(name), c.expected) << name;
    }
    // Only the exact name picks Firefox, whatever its letter case.
    EXPECT_EQ(platform::ChooseProxySource("FireFox"), platform::TProxySource::Firefox);
    EXPECT_EQ(platform::ChooseProxySource("iexplore"), platform::TProxySource::System);
    EXPECT_EQ(platform::ChooseProxySource("firefox.exe"), platform::TProxySource::System);
}

TEST(BrowserProxy, SystemProxyFromTheEnvironment) {
    struct Case {
        std::map<std::string, std::string> vars;
        TProxyFields expected;
    };
    const Case cases[] = {
        {{{"http_proxy", "http://proxy.example:3128/"}}, Fields("proxy.example", "3128")},
        {{{"HTTP_PROXY", "proxy.example:8080"}}, Fields("proxy.example", "8080")},
        {{{"http_proxy", "http://user:secret@proxy.example:3128"}},
         Fields("proxy.example", "3128")},
        // Without a colon the port is 80.
        {{{"http_proxy", "http://proxy.example/"}}, Fields("proxy.example", "80")},
        // The lower-case variable wins.
        {{{"http_proxy", "a:1"}, {"HTTP_PROXY", "b:2"}}, Fields("a", "1")},
        // Per-protocol entries: everything after the first colon becomes the port.
        {{{"http_proxy", "http=p.example:80;https=p.example:443"}},
         Fields("http=p.example", "80;https=p.example:443")},
        // Set but empty: disabled.
        {{{"http_proxy", ""}}, Fields("", "0")},
        // Not set at all: nothing changes.
        {{}, kUnchanged},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::ReadSystemProxy(FakeEnv(c.vars)), c.expected);
}

TEST(BrowserProxy, ProfilesIniLines) {
    struct Case {
        const char* text;
        bool relative;
        std::string path;
    };
    const Case cases[] = {
        // Two profiles, no IsRelative line: the last Path, relative.
        {"[Profile0]\nName=a\nPath=Profiles/a.default\n\n[Profile1]\nName=b\nPath=Profiles/"
         "b.work\n",
         true, "Profiles/b.work/"},
        // The last IsRelative of the file decides, whatever section it stands in.
        {"[Profile0]\r\nIsRelative=0\r\nPath=/abs/p\r\n[Profile1]\r\nIsRelative=1\r\nPath=rel\r\n",
         true, "rel/"},
        {"[Profile0]\rIsRelative=1\rPath=rel\r[Profile1]\rIsRelative=0\rPath=/abs/q/\r", false,
         "/abs/q/"},
        // Blanks around lines and values; a value that is not a number counts as 0.
        {"  IsRelative=x  \n\tPath=  p  \n", false, "p/"},
        // Case-sensitive keys; an empty path names no profile.
        {"isrelative=0\npath=p\nPath=\n", true, ""},
        {"", true, ""},
    };
    for (const Case& c : cases) {
        const auto choice = platform::ParseProfilesIni(c.text);
        EXPECT_EQ(choice.Relative, c.relative) << c.text;
        EXPECT_EQ(choice.Path, c.path) << c.text;
    }
}

TEST(BrowserProxy, PrefsJsLines) {
    struct Case {
        const char* text;
        TProxyFields expected;
    };
    const Case cases[] = {
        {"user_pref(\"network.proxy.http\", \"proxy.example\");\n"
         "user_pref(\"network.proxy.http_port\", 3128);\n",
         Fields("proxy.example", "3128")},
        // Host line without a port line: the port stays empty.
        {"user_pref(\"network.proxy.http\", \"proxy.example\");\n", Fields("proxy.example", "")},
        // An empty host value empties the host.
        {"user_pref(\"network.proxy.http\", \"\");\nuser_pref(\"network.proxy.http_port\", 80);",
         Fields("", "80")},
        // Later lines overwrite earlier ones; blanks around the number are ignored.
        {"  user_pref(\"network.proxy.http\", \"a\");\r\n"
         "user_pref(\"network.proxy.http\", \"b\");\r\n"
         "user_pref(\"network.proxy.http_port\",   8080  );\r\n",
         Fields("b", "8080")},
        // A port that is not a number becomes "0".
        {"user_pref(\"network.proxy.http_port\", \"x\");\n", Fields("", "0")},
        {"user_pref(\"network.proxy.http_port\" 3128\n", Fields("", "0")},
        // Other proxies and modes are not read.
        {"user_pref(\"network.proxy.ssl\", \"s\");\nuser_pref(\"network.proxy.type\", 0);\n",
         Fields("", "")},
        // One quote only.
        {"user_pref(\"network.proxy.http\", \"broken);\n", Fields("", "")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::ParsePrefsJs(c.text), c.expected) << c.text;
}

TEST(BrowserProxy, FirefoxProfileFiles) {
    const std::string prefs = "user_pref(\"network.proxy.http\", \"fx.example\");\n"
                              "user_pref(\"network.proxy.http_port\", 8118);\n";
    {
        // Two profiles and no IsRelative line: the second profile, under the Firefox folder.
        TempDir home;
        home.Write(".mozilla/firefox/profiles.ini",
                   "[Profile0]\nPath=one.default\n[Profile1]\nPath=two.work\n");
        home.Write(".mozilla/firefox/one.default/prefs.js",
                   "user_pref(\"network.proxy.http\", \"wrong\");\n");
        home.Write(".mozilla/firefox/two.work/prefs.js", prefs);
        EXPECT_EQ(platform::ReadFirefoxProxy(FakeEnv({{"HOME", home.Path()}})),
                  Fields("fx.example", "8118"));
    }
    {
        // An absolute profile path.
        TempDir home;
        TempDir elsewhere;
        elsewhere.Write("prof/prefs.js", prefs);
        home.Write(".mozilla/firefox/profiles.ini",
                   "[Profile0]\nIsRelative=0\nPath=" + elsewhere.File("prof") + "\n");
        EXPECT_EQ(platform::ReadFirefoxProxy(FakeEnv({{"HOME", home.Path() + "/"}})),
                  Fields("fx.example", "8118"));
    }
    {
        // No profile list, or a profile without prefs.js: nothing changes.
        TempDir home;
        EXPECT_EQ(platform::ReadFirefoxProxy(FakeEnv({{"HOME", home.Path()}})), kUnchanged);
        home.Write(".mozilla/firefox/profiles.ini", "Path=p\n");
        EXPECT_EQ(platform::ReadFirefoxProxy(FakeEnv({{"HOME", home.Path()}})), kUnchanged);
        EXPECT_EQ(platform::ReadFirefoxProxy(FakeEnv({})), kUnchanged);
        EXPECT_EQ(platform::ReadFirefoxProxy(FakeEnv({{"HOME", ""}})), kUnchanged);
    }
    if (geteuid() != 0) {
        // A preference file that cannot be read: both fields were emptied, then the error.
        TempDir home;
        home.Write(".mozilla/firefox/profiles.ini", "Path=p\n");
        const std::string file = home.Write(".mozilla/firefox/p/prefs.js", prefs);
        chmod(file.c_str(), 0);
        const auto result = platform::ReadFirefoxProxy(FakeEnv({{"HOME", home.Path()}}));
        EXPECT_TRUE(result.Changed);
        EXPECT_EQ(result.Host, "");
        EXPECT_EQ(result.Port, "");
        EXPECT_NE(result.Error.find("prefs.js"), std::string::npos) << result.Error;
    }
}

TEST(BrowserProxy, DetectionFollowsTheDefaultBrowser) {
    TempDir home;
    home.Write(".mozilla/firefox/profiles.ini", "Path=p\n");
    home.Write(".mozilla/firefox/p/prefs.js", "user_pref(\"network.proxy.http\", \"fx\");\n"
                                              "user_pref(\"network.proxy.http_port\", 1);\n");
    const std::map<std::string, std::string> vars{{"HOME", home.Path()}, {"http_proxy", "sys:2"}};
    EXPECT_EQ(platform::DetectBrowserProxy(FakeEnv(vars, "firefox.desktop")), Fields("fx", "1"));
    EXPECT_EQ(platform::DetectBrowserProxy(FakeEnv(vars, "chromium.desktop")), Fields("sys", "2"));
}

TEST(BrowserProxy, RealCommandRunner) {
    const auto env = platform::SystemBrowserEnvironment();
    EXPECT_EQ(env.RunCommand({"printf", "a b"}), std::optional<std::string>("a b"));
    EXPECT_EQ(env.RunCommand({"false"}), std::nullopt);
    EXPECT_EQ(env.RunCommand({"/nonexistent/program"}), std::nullopt);
}
