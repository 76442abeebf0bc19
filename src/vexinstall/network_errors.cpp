/*
 * Turns libcurl result codes into what the installer shows and records: a French phrase for common
 * network failures, a failure kind, and a message that joins the phrase to the server's reply.
 */
#include "vexinstall/network_errors.h"

using namespace Qt::StringLiterals;

namespace vex::vexinstall {

namespace {

// Returns empty for any code without a phrase of its own; the functions below rely on that.
QString phrase(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return u"serveur introuvable (vérifiez la connexion Internet de ce poste)"_s;
    case CURLE_COULDNT_CONNECT: return u"le serveur refuse la connexion ou ne répond pas"_s;
    case CURLE_OPERATION_TIMEDOUT: return u"le serveur ne répond plus (délai dépassé)"_s;
    case CURLE_LOGIN_DENIED: return u"le serveur a refusé l'identifiant ou le mot de passe"_s;
    case CURLE_PEER_FAILED_VERIFICATION:
        return u"le certificat du serveur a été refusé (serveur non reconnu)"_s;
    case CURLE_SSL_CONNECT_ERROR:
        return u"la connexion sécurisée avec le serveur n'a pas pu être établie"_s;
    case CURLE_USE_SSL_FAILED:
        return u"le serveur ne propose pas de connexion sécurisée (TLS) : rien n'a été envoyé"_s;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING: return u"le transfert a été interrompu"_s;
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_FTP_PORT_FAILED:
        return u"la connexion de données avec le serveur n'a pas pu être établie"_s;
    default: return {};
    }
}

} // namespace

// True for the access and missing-file codes, and for every code that phrase has no text for.
bool erreurAvecReponseServeur(CURLcode code)
{
    switch (code) {
    case CURLE_LOGIN_DENIED:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_REMOTE_FILE_NOT_FOUND: return true;
    default: return phrase(code).isEmpty();
    }
}

// Access denied and a missing file mean the package is unavailable; every other error counts as a
// network failure.
EchecTransfert genreEchec(CURLcode code)
{
    switch (code) {
    case CURLE_OK: return EchecTransfert::Aucun;
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_FTP_COULDNT_RETR_FILE: return EchecTransfert::Indisponible;
    default: return EchecTransfert::Reseau;
    }
}

QString texteErreurReseau(CURLcode code, const QString& serverReply)
{
    QString text = phrase(code);
    // Codes without a phrase fall back to libcurl's own description.
    if (text.isEmpty())
        text = u"erreur de transfert : "_s + QString::fromUtf8(curl_easy_strerror(code));
    if (serverReply.isEmpty())
        return text;
    // One parenthesis: the reply joins the phrase's own remark.
    if (text.endsWith(u')'))
        return text.chopped(1) + u", "_s + serverReply + u')';
    return text + u" ("_s + serverReply + u')';
}

} // namespace vex::vexinstall
