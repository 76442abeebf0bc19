// The vendor test server, driven with libcurl as the download centre drives it: every fault
// mode must look to a client like the fault it stands for.
#include "vendor_server.h"
#include "vexinstall/package_signature.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <arpa/inet.h>
#include <chrono>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vex::test {
namespace {

namespace fs = std::filesystem;

// Compared byte for byte with the body fetched back, so the server has to hand back the stored
// text unchanged, including the UTF-8 bytes of the accented label.
constexpr const char* kVersionXml
    = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<infos><version>14.0.2 réseau</version>"
      "<date>12/06/2023</date><dateversion>15/06/2023</dateversion></infos>\n";

// Everything one transfer leaves behind. The code comes from curl_easy_perform. The status is the
// last HTTP status or FTP reply code. Body and headers are filled by collect, and the dialogue by
// trace.
struct Reply {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
    std::string headers;
    // libcurl reports -1 when the size is unknown. The FTP no-size case expects this value.
    curl_off_t contentLength = -1;
    std::string dialogue; // FTP commands and replies, one a line
};

// Write and header callback. It appends size * count bytes to the std::string given as user data
// and returns that count. Returning any other count would make libcurl abort the transfer with a
// write error.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// Debug callback, called only because fetch sets VERBOSE. It keeps the header records in both
// directions, which for FTP are the commands sent and the replies received. That is why the
// dialogue can be searched for pairs such as "AUTH TLS\r\n234". It must return 0.
int trace(CURL*, curl_infotype type, char* data, std::size_t size, void* target)
{
    if (type == CURLINFO_HEADER_OUT || type == CURLINFO_HEADER_IN)
        static_cast<std::string*>(target)->append(data, size);
    return 0;
}

// One transfer to make. The FTP fields are read only when the URL starts with "ftp:". The defaults
// are active mode over TLS, downloading the whole file.
struct Request {
    std::string url;
    // FTP
    std::string user;
    std::string password;
    fs::path ca;
    bool active = true;
    bool tls = true;
    bool sizeOnly = false;
    // HTTP
    long timeoutMs = 0;
};

// With timeoutMs left at 0, fetch's own 30-second limit applies.
Request web(const std::string& url, long timeoutMs = 0)
{
    Request request;
    request.url = url;
    request.timeoutMs = timeoutMs;
    return request;
}

// Each call uses a fresh easy handle, freed by the unique_ptr on every return. Status and content
// length are read even when the transfer failed, so partial transfers still show the 200 and the
// declared length.
Reply fetch(const Request& request)
{
    Reply reply;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    // Keeps libcurl from using signals for its timeouts. This matters in a process that runs other
    // threads, such as the server's.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &collect);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &reply.headers);
    curl_easy_setopt(handle, CURLOPT_DEBUGFUNCTION, &trace);
    curl_easy_setopt(handle, CURLOPT_DEBUGDATA, &reply.dialogue);
    // Without VERBOSE, libcurl never calls the debug function, and the dialogue stays empty.
    curl_easy_setopt(handle, CURLOPT_VERBOSE, 1L);
    // Bounds the connect to 10 seconds and the whole transfer to 30, so a server that hangs fails
    // the test instead of blocking it.
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, 30L);
    // Setting the millisecond timeout replaces the 30-second one. The stall test passes 1500 to
    // give up after 1.5 s.
    if (request.timeoutMs > 0)
        curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, request.timeoutMs);
    // rfind at position 0 is a prefix test, so only ftp: URLs get credentials and FTP options.
    if (request.url.rfind("ftp:", 0) == 0) {
        curl_easy_setopt(handle, CURLOPT_USERNAME, request.user.c_str());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, request.password.c_str());
        if (request.tls) {
            // AUTH TLS on the control connection; libcurl then sends PBSZ 0 and PROT C.
            curl_easy_setopt(handle, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_CONTROL));
            curl_easy_setopt(handle, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
            curl_easy_setopt(
                handle, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
            // Trusts only the CA file named in the request. Pointing it at another CA is how the
            // untrusted-certificate case is checked.
            curl_easy_setopt(handle, CURLOPT_CAINFO, request.ca.c_str());
        }
        // FTPPORT makes libcurl connect actively with this address, and disabling EPRT forces the
        // classic PORT command that the tests look for as "PORT 127,0,0,1,". With active off,
        // libcurl uses its default passive mode.
        if (request.active) {
            curl_easy_setopt(handle, CURLOPT_FTPPORT, "127.0.0.1");
            curl_easy_setopt(handle, CURLOPT_FTP_USE_EPRT, 0L);
        }
        // For FTP, NOBODY makes libcurl ask only for the size, with no RETR. The content length
        // then comes from the SIZE reply.
        if (request.sizeOnly)
            curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    }
    reply.code = curl_easy_perform(handle);
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &reply.status);
    curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &reply.contentLength);
    return reply;
}

// Lower-cases all received headers and does a substring search. The header argument must therefore
// already be lower case. A prefix such as "content-length" matches whatever value follows it.
bool hasHeader(const Reply& reply, const std::string& header)
{
    std::string lower = reply.headers;
    std::transform(lower.begin(), lower.end(), lower.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find(header) != std::string::npos;
}

// Reads the whole file as bytes. A file that cannot be opened yields an empty string.
std::string fileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// One server is shared by the whole suite. SetUp resets it before every test, so faults, answers
// and counters set by one test do not reach the next.
class VendorServerTest : public ::testing::Test {
protected:
    // curl_global_init has to run before any handle exists. The start scenario defines one version
    // key and a 503 on /sv/busy.exe. These are exactly what ResetComesBackToTheStartScenario
    // expects to find again after a reset.
    static void SetUpTestSuite()
    {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        VendorServer::Options options;
        options.scenarioJson = R"({"versions": {"0208-14.0": "<?xml version=\"1.0\"?><r/>"},
                                       "http_faults": [{"mode": "503", "path": "/sv/busy.exe"}]})";
        server = std::make_unique<VendorServer>(options);
    }
    // The server is destroyed before libcurl's global cleanup.
    static void TearDownTestSuite()
    {
        server.reset();
        curl_global_cleanup();
    }
    void SetUp() override { server->reset(); }

    // A request carrying the server's own user, password and CA. Left as is, it uses active mode
    // over TLS and downloads the whole file.
    static Request ftp(const std::string& name)
    {
        Request request;
        request.url = server->ftpUrl(name);
        request.user = server->ftpUser();
        request.password = server->ftpPassword();
        request.ca = server->caFile();
        return request;
    }

    static inline std::unique_ptr<VendorServer> server;
};

TEST_F(VendorServerTest, AnswersTheVersionChosenForEachKey)
{
    server->setVersionAnswer("0108-14.0", kVersionXml);
    // The answer set for this key comes back with status 200 and an identical body.
    const Reply answer = fetch(web(server->versionUrl("0108-14.0")));
    EXPECT_EQ(answer.code, CURLE_OK);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, kVersionXml);

    // The key of the start scenario is there too; an unknown key is not.
    EXPECT_EQ(fetch(web(server->versionUrl("0208-14.0"))).body, "<?xml version=\"1.0\"?><r/>");
    EXPECT_EQ(fetch(web(server->versionUrl("0999-14.0"))).status, 404);

    // After "*" is set, a key with no answer of its own gets that answer instead of the 404 just
    // seen.
    server->setVersionAnswer("*", kVersionXml);
    EXPECT_EQ(fetch(web(server->versionUrl("0999-14.0"))).body, kVersionXml);
}

TEST_F(VendorServerTest, ResetComesBackToTheStartScenario)
{
    server->setVersionAnswer("0208-14.0", kVersionXml);
    // Changes each kind of state before the reset. Afterwards, the start-scenario answer and 503
    // fault are back, the busy.exe counter counts the single request made since, and the FTP fault
    // reads as null in the state JSON.
    server->setHttpFault("404");
    server->setFtpFault("no-size");
    server->reset();
    EXPECT_EQ(fetch(web(server->versionUrl("0208-14.0"))).body, "<?xml version=\"1.0\"?><r/>");
    EXPECT_EQ(fetch(web(server->packageUrl("busy.exe"))).status, 503);
    EXPECT_EQ(server->counter("http /sv/busy.exe"), 1);
    EXPECT_NE(server->stateJson().find("\"ftp_fault\": null"), std::string::npos);
}

TEST_F(VendorServerTest, ServesPackagesAndTheirSignatures)
{
    // 3 000 000 bytes makes the transfer take many write callbacks. EXPECT_TRUE on == is used so a
    // failure does not print both multi-megabyte strings.
    const std::uintmax_t size = 3'000'000;
    server->publishOfSize("instchr14.exe", size);
    const Reply package = fetch(web(server->packageUrl("instchr14.exe")));
    ASSERT_EQ(package.code, CURLE_OK);
    EXPECT_EQ(package.status, 200);
    EXPECT_EQ(package.contentLength, static_cast<curl_off_t>(size));
    EXPECT_TRUE(package.body == VendorServer::contentOfSize(size));

    const Reply signature = fetch(web(server->packageUrl("instchr14.exe.sig")));
    // ASSERT, so a signature of the wrong length does not go on to the verification below.
    ASSERT_EQ(signature.body.size(), vexinstall::kSignatureSize);

    // What came over the wire verifies with the server's public key.
    const fs::path folder = fs::temp_directory_path() / "vex-vendor-download";
    fs::create_directories(folder);
    // The temporary ofstream is flushed and closed at the end of each statement, so both files are
    // complete before they are verified.
    std::ofstream(folder / "p.exe", std::ios::binary) << package.body;
    std::ofstream(folder / "p.exe.sig", std::ios::binary) << signature.body;
    // Filled with the verifier's reason when it rejects the files, and printed with the failure.
    std::string why;
    EXPECT_TRUE(vexinstall::verifyPackageSignature(
        folder / "p.exe", folder / "p.exe.sig", server->publicKeyPem(), &why))
        << why;
    fs::remove_all(folder);

    EXPECT_EQ(fetch(web(server->packageUrl("absent.exe"))).status, 404);
    // An encoded "../" must not let a request reach files outside the published packages.
    EXPECT_EQ(fetch(web(server->packageUrl("..%2Fsigning-key.pem"))).status, 404);
}

struct HttpFault {
    const char* mode;
    VendorServer::Params params;
    CURLcode code;
    long status;
    // Found with hasHeader, so a bare name such as "content-length" only checks that the header is
    // present.
    const char* header; // expected in the answer's headers, lower case
    long bodySize; // -1: the whole package
};

TEST_F(VendorServerTest, HttpFaultsLookLikeWhatTheyStandFor)
{
    const long size = 200'000;
    server->publishOfSize("faulty.exe", static_cast<std::uintmax_t>(size));
    server->publishOfSize("fine.exe", 1000);
    // The rows show what each mode does. 404 and 500 send a 10-byte body. The redirect's empty
    // body shows fetch does not follow the Location. "drop" declares the full 200 000 bytes but
    // closes after half (100 000), or after the "after" count. "chunked" sends everything without
    // a length. "lying-length" declares 201 000, 1 000 more than it sends, so the whole package
    // arrives and libcurl still reports a partial file.
    const HttpFault faults[] = {
        { "404", {}, CURLE_OK, 404, "content-length: 10", 10 },
        { "500", {}, CURLE_OK, 500, "content-length: 10", 10 },
        { "redirect", { { "to", "/sv/fine.exe" } }, CURLE_OK, 302, "location: /sv/fine.exe", 0 },
        { "drop", {}, CURLE_PARTIAL_FILE, 200, "content-length: 200000", size / 2 },
        { "drop", { { "after", "1000" } }, CURLE_PARTIAL_FILE, 200, "content-length", 1000 },
        { "chunked", {}, CURLE_OK, 200, "transfer-encoding: chunked", -1 },
        { "lying-length", {}, CURLE_PARTIAL_FILE, 200, "content-length: 201000", -1 },
    };
    for (const HttpFault& fault : faults) {
        SCOPED_TRACE(fault.mode);
        // Each iteration puts a new mode on the same path. The checks rely on it taking effect in
        // place of the previous one.
        server->setHttpFault(fault.mode, "/sv/faulty.exe", fault.params);
        const Reply reply = fetch(web(server->packageUrl("faulty.exe")));
        EXPECT_EQ(reply.code, fault.code) << curl_easy_strerror(reply.code);
        EXPECT_EQ(reply.status, fault.status);
        EXPECT_TRUE(hasHeader(reply, fault.header)) << reply.headers;
        EXPECT_EQ(static_cast<long>(reply.body.size()), fault.bodySize < 0 ? size : fault.bodySize);
        // Rows that expect the whole package also check its bytes, not just its length.
        if (fault.bodySize < 0) {
            EXPECT_TRUE(
                reply.body == VendorServer::contentOfSize(static_cast<std::uintmax_t>(size)));
        }
        // A fault on one path leaves the others alone.
        EXPECT_EQ(fetch(web(server->packageUrl("fine.exe"))).code, CURLE_OK);
    }
    // The table's check only shows that transfer-encoding is present. This one makes sure no
    // Content-Length is sent alongside it.
    server->setHttpFault("chunked", "/sv/faulty.exe");
    EXPECT_FALSE(hasHeader(fetch(web(server->packageUrl("faulty.exe"))), "content-length"));
    // Clearing the fault brings back the normal full-size answer on that path.
    server->clearHttpFault("/sv/faulty.exe");
    EXPECT_EQ(
        fetch(web(server->packageUrl("faulty.exe"))).body.size(), static_cast<std::size_t>(size));
}

TEST_F(VendorServerTest, StallHoldsTheAnswerUntilTheClientGivesUp)
{
    server->publishOfSize("slow.exe", 100'000);
    // The server holds the answer for 30 seconds, far past the client's 1.5-second limit.
    server->setHttpFault("stall", "/sv/slow.exe", { { "seconds", "30" } });
    const auto start = std::chrono::steady_clock::now();
    const Reply reply = fetch(web(server->packageUrl("slow.exe"), 1500));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(reply.code, CURLE_OPERATION_TIMEDOUT);
    // Half of the 100 000 bytes arrive before the hold.
    EXPECT_EQ(reply.body.size(), 50'000U);
    // Between 1.4 s and 4 s: the client's timeout ended the transfer, not the server's 30-second
    // stall.
    EXPECT_GE(elapsed, std::chrono::milliseconds(1400));
    EXPECT_LT(elapsed, std::chrono::seconds(4));
}

TEST_F(VendorServerTest, VersionAnswersThatAreNoDocument)
{
    server->setVersionAnswer("0108-14.0", kVersionXml);
    server->setVersionAnswer("0308-14.0", kVersionXml);
    struct Case {
        const char* mode;
        pugi::xml_parse_status status;
    };
    // Each mode still answers 200 but with something that is not an XML document. pugixml's status
    // tells the modes apart: a malformed element, a declaration with no element, or nothing at
    // all.
    const Case cases[] = { { "not-xml", pugi::status_end_element_mismatch },
        { "declaration-only", pugi::status_no_document_element },
        { "empty", pugi::status_no_document_element } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        server->setVersionFault("0108-14.0", c.mode);
        const Reply reply = fetch(web(server->versionUrl("0108-14.0")));
        EXPECT_EQ(reply.status, 200);
        pugi::xml_document document;
        EXPECT_EQ(document.load_string(reply.body.c_str()).status, c.status) << reply.body;
        // Only that key is hit.
        EXPECT_EQ(fetch(web(server->versionUrl("0308-14.0"))).body, kVersionXml);
    }
    // A version fault can also be an HTTP status.
    server->setVersionFault("0108-14.0", "500");
    EXPECT_EQ(fetch(web(server->versionUrl("0108-14.0"))).status, 500);
    // HTTP faults apply to the version service path too, since it is served like any other path.
    server->setHttpFault("drop", "/services/rq308_2009.asp");
    EXPECT_EQ(fetch(web(server->versionUrl("0308-14.0"))).code, CURLE_PARTIAL_FILE);
}

TEST_F(VendorServerTest, ControlRefusesWhatItDoesNotKnow)
{
    // Unknown fault modes and control paths raise runtime_error rather than being ignored.
    EXPECT_THROW(server->setHttpFault("teapot"), std::runtime_error);
    EXPECT_THROW(server->setFtpFault("everything"), std::runtime_error);
    EXPECT_THROW(server->control("GET", "/__control/nothing"), std::runtime_error);
}

TEST_F(VendorServerTest, FtpOverExplicitTlsInActiveMode)
{
    const std::uintmax_t size = 1'000'000;
    server->publishOfSize("silentchr14sv.exe", size);

    // A SIZE-only request first. The 213 reply must carry the exact byte count, 1000000.
    const Reply sized = fetch([&] {
        Request r = ftp("silentchr14sv.exe");
        r.sizeOnly = true;
        return r;
    }());
    ASSERT_EQ(sized.code, CURLE_OK) << curl_easy_strerror(sized.code) << sized.dialogue;
    EXPECT_EQ(sized.contentLength, static_cast<curl_off_t>(size));
    EXPECT_NE(sized.dialogue.find("SIZE silentchr14sv.exe\r\n213 1000000"), std::string::npos)
        << sized.dialogue;

    const Reply reply = fetch(ftp("silentchr14sv.exe"));
    ASSERT_EQ(reply.code, CURLE_OK) << curl_easy_strerror(reply.code) << reply.dialogue;
    EXPECT_TRUE(reply.body == VendorServer::contentOfSize(size));
    // The expected order of an explicit-TLS login: AUTH TLS, then PBSZ and PROT as set by fetch,
    // then the user, then login accepted, then PORT and RETR.
    for (const char* step : { "AUTH TLS\r\n234", "PBSZ 0\r\n200", "PROT C\r\n200", "USER vex-ftp",
             "230 ", "PORT 127,0,0,1,", "RETR silentchr14sv.exe" })
        EXPECT_NE(reply.dialogue.find(step), std::string::npos) << step << "\n" << reply.dialogue;
    EXPECT_EQ(reply.dialogue.find("PASV"), std::string::npos);
    // Two logins: the SIZE query and the download. The passive fetch below comes after this count.
    EXPECT_EQ(server->counter("ftp logins"), 2);

    Request passive = ftp("silentchr14sv.exe");
    passive.active = false;
    EXPECT_EQ(fetch(passive).body.size(), size);
}

// A plain-text login and a wrong password are both refused. Neither counts as a login.
TEST_F(VendorServerTest, FtpWantsTlsAndTheRightPassword)
{
    server->publish("chr14sv.exe", "x");
    Request clear = ftp("chr14sv.exe");
    clear.tls = false;
    EXPECT_EQ(fetch(clear).code, CURLE_LOGIN_DENIED);

    Request wrong = ftp("chr14sv.exe");
    wrong.password += "x";
    EXPECT_EQ(fetch(wrong).code, CURLE_LOGIN_DENIED);
    EXPECT_EQ(server->counter("ftp logins"), 0);
}

struct FtpFault {
    const char* mode;
    CURLcode code;
    std::size_t received; // of a 300 000-byte package
};

// Every body must equal contentOfSize of its own length, so even a cut transfer delivered the
// right bytes. drop-retr stops at 150 000, half of 300 000. no-size still delivers everything.
TEST_F(VendorServerTest, FtpFaultsLookLikeWhatTheyStandFor)
{
    const std::size_t size = 300'000;
    server->publishOfSize("instchr14.exe", size);
    const FtpFault faults[] = {
        { "wrong-password", CURLE_LOGIN_DENIED, 0 },
        { "untrusted-cert", CURLE_PEER_FAILED_VERIFICATION, 0 },
        { "no-size", CURLE_OK, size },
        { "drop-retr", CURLE_PARTIAL_FILE, size / 2 },
        { "small-file", CURLE_OK, 1500 },
    };
    for (const FtpFault& fault : faults) {
        SCOPED_TRACE(fault.mode);
        server->setFtpFault(fault.mode);
        const Reply reply = fetch(ftp("instchr14.exe"));
        EXPECT_EQ(reply.code, fault.code) << curl_easy_strerror(reply.code);
        EXPECT_EQ(reply.body.size(), fault.received);
        EXPECT_EQ(reply.body, VendorServer::contentOfSize(fault.received));
    }

    // The size query as the download centre makes it.
    Request sized = ftp("instchr14.exe");
    sized.sizeOnly = true;
    server->setFtpFault("small-file");
    // With small-file, the SIZE reply reports the 1500 bytes the download then delivers.
    EXPECT_EQ(fetch(sized).contentLength, 1500);
    server->setFtpFault("no-size");
    const Reply unknown = fetch(sized);
    // With no-size, SIZE gets a 502 and libcurl leaves the length unknown.
    EXPECT_NE(unknown.dialogue.find("\r\n502 "), std::string::npos) << unknown.dialogue;
    EXPECT_EQ(unknown.contentLength, -1);

    // The untrusted certificate is really another CA's: trusting that one lets the client in.
    server->setFtpFault("untrusted-cert");
    Request other = ftp("instchr14.exe");
    other.ca = server->untrustedCaFile();
    // The same fault with the other CA trusted succeeds. This shows the failure came from the CA
    // check alone.
    EXPECT_EQ(fetch(other).code, CURLE_OK);
}

// True only if a TCP connect to the loopback port is accepted. The socket is closed either way.
bool listening(std::uint16_t port)
{
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool connected
        = ::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(sock);
    return connected;
}

// Uses its own server, so it also needs its own libcurl init and cleanup. Ports and state folder
// are captured inside the block. After the server is destroyed, neither port accepts connections
// and the folder is gone.
TEST(VendorServerLifetime, TakesTheGivenPasswordAndStopsWithItsOwner)
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    std::uint16_t http = 0;
    std::uint16_t ftp = 0;
    fs::path state;
    {
        VendorServer::Options options;
        options.ftpPassword = "given-password";
        VendorServer own(options);
        http = own.httpPort();
        ftp = own.ftpPort();
        state = own.stateDir();
        EXPECT_EQ(own.ftpPassword(), "given-password");
        EXPECT_NE(fileText(own.publicKeyFile()).find("BEGIN PUBLIC KEY"), std::string::npos);
        EXPECT_NE(fileText(own.caFile()).find("BEGIN CERTIFICATE"), std::string::npos);

        own.publish("p.exe", "package");
        Request request;
        // Built by hand with the user and the given password, rather than taken from the server,
        // so this shows the password passed in Options is the one accepted.
        request.url = own.ftpUrl("p.exe");
        request.user = "vex-ftp";
        request.password = "given-password";
        request.ca = own.caFile();
        const Reply reply = fetch(request);
        EXPECT_EQ(reply.code, CURLE_OK);
        EXPECT_EQ(reply.body, "package");
        EXPECT_TRUE(listening(http));
        EXPECT_TRUE(listening(ftp));
    }
    EXPECT_FALSE(listening(http));
    EXPECT_FALSE(listening(ftp));
    EXPECT_FALSE(fs::exists(state));
    curl_global_cleanup();
}

} // namespace
} // namespace vex::test
