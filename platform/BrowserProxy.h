#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where the proxy dialog's "take the browser's settings" gets its values on this platform:
// the default browser, the desktop's system proxy (the environment) and Firefox's profile
// files. Everything here is free of Qt and reads only what the environment given names, so
// tests can drive it with fixed values and fixture files.
namespace platform {

// Access to the outside world: environment variables and short helper commands.
struct TBrowserEnvironment {
    // The value of a variable, or nothing when it is not set.
    std::function<std::optional<std::string>(const std::string& name)> GetEnv;
    // Runs a command (argv[0] looked up in PATH) and returns what it printed, or nothing when
    // it could not run, failed or did not finish in time.
    std::function<std::optional<std::string>(const std::vector<std::string>& argv)> RunCommand;
};

// The real environment of the process; commands are given five seconds.
TBrowserEnvironment SystemBrowserEnvironment();

// Result of one detection: the texts for the host and port fields, or nothing to change.
struct TProxyFields {
    bool Changed = false; // false: both fields stay as they were
    std::string Host;
    std::string Port;
    // Non-empty when reading failed: the message for the user. The fields given above (if
    // Changed) are what they held when the failure happened.
    std::string Error;

    bool operator==(const TProxyFields&) const = default;
};

enum class TProxySource { System, Firefox };

// The name of the default browser: "firefox" when the desktop's default browser
// (`xdg-settings get default-web-browser`) or $BROWSER names Firefox; otherwise the empty
// text, which stands for the system's settings.
std::string DefaultBrowserName(const TBrowserEnvironment& env);

// The browser name, lower-cased in ASCII, chooses the source: exactly "firefox" reads
// Firefox's files; anything else (nothing read included) the system's settings.
TProxySource ChooseProxySource(std::string_view browserName);

// A proxy server text in the form "host:port": the host is the text before the first colon
// and the port everything after it, unchanged; without a colon the port is "80".
TProxyFields SplitProxyServer(std::string_view server);

// An http_proxy value ("http://user:pass@host:port/") as a server text ("host:port"): the
// scheme, the credentials and the path are dropped.
std::string ProxyUrlToServer(std::string_view url);

// The system proxy: http_proxy, else HTTP_PROXY. Neither set: nothing changes. Set but
// empty: disabled (empty host, port "0"). Otherwise enabled, split as SplitProxyServer.
TProxyFields ReadSystemProxy(const TBrowserEnvironment& env);

// The Firefox folder with a trailing "/": $HOME/.mozilla/firefox/; empty when HOME is not set
// or empty.
std::string FirefoxFolder(const TBrowserEnvironment& env);

// What the lines of "profiles.ini" say: the last "IsRelative=" line decides `Relative` (true
// when there is none), the last "Path=" line the profile path (with a trailing "/").
struct TProfileChoice {
    bool Relative = true;
    std::string Path;
};
TProfileChoice ParseProfilesIni(std::string_view text);

// The host and port fields from the lines of "prefs.js": both start empty; the last
// `user_pref("network.proxy.http"` line gives the host (the text between the first and the
// last double quote after the marker), the last `user_pref("network.proxy.http_port"` line the
// port (the number between the comma and ")", or "0" when it is not one).
TProxyFields ParsePrefsJs(std::string_view text);

// The whole Firefox detection: profile list, preference file. Absent files leave the fields
// unchanged; a file that exists but cannot be read gives Error.
TProxyFields ReadFirefoxProxy(const TBrowserEnvironment& env);

// The detection behind the dialog's button: the default browser chooses the source.
TProxyFields DetectBrowserProxy(const TBrowserEnvironment& env);

} // namespace platform
