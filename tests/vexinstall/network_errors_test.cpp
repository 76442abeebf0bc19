// The texts of network failures as the user reads them.
#include "vexinstall/network_errors.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vex::vexinstall;

namespace {

// The text follows " : " in every message: lower case, and one parenthesis at most.
TEST(NetworkErrors, CommonFailuresInFrenchWithTheServersReply)
{
    // A libcurl code, the server's reply (empty for none), and the French text expected.
    struct Case {
        CURLcode code;
        QString reply;
        QString text;
    };
    // A reply is appended inside the parenthesis, after ", " when one is already there, as in the
    // time-out rows; a partial file and a receive error read the same.
    const Case cases[] = {
        { CURLE_COULDNT_CONNECT, {}, u"le serveur refuse la connexion ou ne répond pas"_s },
        { CURLE_COULDNT_RESOLVE_HOST, {},
            u"serveur introuvable (vérifiez la connexion Internet de ce poste)"_s },
        { CURLE_OPERATION_TIMEDOUT, {}, u"le serveur ne répond plus (délai dépassé)"_s },
        { CURLE_OPERATION_TIMEDOUT, u"aucun octet reçu pendant 60 s"_s,
            u"le serveur ne répond plus (délai dépassé, aucun octet reçu pendant 60 s)"_s },
        { CURLE_LOGIN_DENIED, u"Access denied: 530"_s,
            u"le serveur a refusé l'identifiant ou le mot de passe (Access denied: 530)"_s },
        { CURLE_PEER_FAILED_VERIFICATION, {},
            u"le certificat du serveur a été refusé (serveur non reconnu)"_s },
        { CURLE_USE_SSL_FAILED, {},
            u"le serveur ne propose pas de connexion sécurisée (TLS) : rien n'a été envoyé"_s },
        { CURLE_PARTIAL_FILE, {}, u"le transfert a été interrompu"_s },
        { CURLE_RECV_ERROR, {}, u"le transfert a été interrompu"_s },
    };
    for (const Case& c : cases) {
        // The trace shows libcurl's own text, naming the failing row.
        SCOPED_TRACE(curl_easy_strerror(c.code));
        EXPECT_EQ(texteErreurReseau(c.code, c.reply), c.text);
    }
}

TEST(NetworkErrors, RareFailuresKeepLibcurlsTextBehindOurs)
{
    // A code without its own text gets "erreur de transfert : " followed by libcurl's English
    // text.
    const QString text = texteErreurReseau(CURLE_BAD_CONTENT_ENCODING);
    EXPECT_TRUE(text.startsWith(u"erreur de transfert : "_s)) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QString::fromUtf8(curl_easy_strerror(CURLE_BAD_CONTENT_ENCODING))));
}

} // namespace
