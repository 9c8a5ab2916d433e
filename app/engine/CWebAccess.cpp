#include "engine/CWebAccess.h"

#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace Engine {

namespace {

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct TextDeleter {
    void operator()(char* text) const { curl_free(text); }
};
using CurlText = std::unique_ptr<char, TextDeleter>;

struct BodyReader {
    std::string text;
    bool capped = false;
};

// Keeps the first kMaxBodyBytes; a longer body ends the transfer there.
std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* target) {
    auto* body = static_cast<BodyReader*>(target);
    const std::size_t room = CWebAccess::kMaxBodyBytes - body->text.size();
    if (size * count > room) {
        body->text.append(data, room);
        body->capped = true;
        return 0;
    }
    body->text.append(data, size * count);
    return size * count;
}

int checkAbort(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* abort = static_cast<const std::atomic<bool>*>(flag);
    return abort != nullptr && abort->load() ? 1 : 0;
}

// The URL's scheme when it is http or https, and whether it names a port.
bool inspectUrl(const std::string& url, bool& isHttp, bool& hasPort) {
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return false;
    char* rawScheme = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_SCHEME, &rawScheme, 0) != CURLUE_OK)
        return false;
    const CurlText scheme(rawScheme);
    const std::string name = scheme.get();
    if (name != "http" && name != "https")
        return false;
    isHttp = name == "http";
    char* rawPort = nullptr;
    hasPort = curl_url_get(parsed.get(), CURLUPART_PORT, &rawPort, 0) == CURLUE_OK;
    const CurlText portText(rawPort);
    return true;
}

} // namespace

CWebAccess::CWebAccess() {
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

int CWebAccess::postForm(const std::string& url, const std::string& body, std::string& response,
                         int port) {
    response.clear();
    bool isHttp = false;
    bool hasPort = false;
    if (!inspectUrl(url, isHttp, hasPort))
        return kNotSent;
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy)
        return kNotSent;
    std::unique_ptr<curl_slist, ListDeleter> headers(
        curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded"));
    if (!headers)
        return kNotSent;

    BodyReader received;
    char errorText[CURL_ERROR_SIZE] = {};
    CURL* h = easy.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    if (isHttp && !hasPort && port > 0)
        curl_easy_setopt(h, CURLOPT_PORT, static_cast<long>(port));
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_USERAGENT, "OstrelCardSms");
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs_);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, requestTimeoutMs_);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L); // several port threads post at once
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &received);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    if (abort_ != nullptr) {
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, checkAbort);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, abort_);
    }

    const CURLcode result = curl_easy_perform(h);
    if (result != CURLE_OK && !(result == CURLE_WRITE_ERROR && received.capped)) {
        response = errorText[0] ? errorText : curl_easy_strerror(result);
        return kTransportErrorBase - static_cast<int>(result);
    }
    long status = 0;
    if (curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status == 0)
        return kNoStatus;
    response = std::move(received.text);
    if (status != 200)
        return static_cast<int>(status);
    return 1;
}

} // namespace Engine
