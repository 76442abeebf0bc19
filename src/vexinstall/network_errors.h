// The network failures the user meets most, told in French: libcurl's own texts are English.
#pragma once

#include <QString>

#include <curl/curl.h>

namespace vex::vexinstall {

// The text of a failed transfer: our own French sentence for the common failures (connection
// refused, host not found, time-out, log-in refused, certificate refused, no TLS, transfer
// cut), libcurl's text for the rare others; `serverReply`, when given, in parentheses.
QString texteErreurReseau(CURLcode code, const QString& serverReply = {});

// The failure comes with a reply of the server worth showing (an FTP answer, say), rather than
// a detail of libcurl's own.
bool erreurAvecReponseServeur(CURLcode code);

} // namespace vex::vexinstall
